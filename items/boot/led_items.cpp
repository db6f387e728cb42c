#include "items/boot/led_items.h"

#include "firmware/bios_variable_names.h"
#include "firmware/global_lock.h"
#include "items/bios/hidden_items.h"
#include "items/boot/lighting_code.h"

namespace plugin {

using firmware::kSetupLedDataVariableName;
using firmware::kSetupVariableGuid;

C_LED_WDL_ITEM::C_LED_WDL_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset)
    : firmware::C_NVRAM_ITEM(descriptor, kSetupLedDataVariableName, &kSetupVariableGuid, width, offset) {
    // A failure is ignored here, because GetItem reads again while cachedValue_ is still kNotRead.
    ReadCurrent();
}

bool C_LED_WDL_ITEM::ReadCurrent() {
    ItemStatus s{};
    firmware::C_NVRAM_ITEM::GetItem(&s);  // the cached read, not this class's answer
    if (s.status == STATUS_FAILED) return false;
    current_ = s.value;
    return true;
}

void C_LED_WDL_ITEM::GetItem(ItemStatus* pStatus) {
    // Only a field the BIOS never answered is read again.
    if (cachedValue_ == kNotRead && !ReadCurrent()) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->value = current_;
    pStatus->status = STATUS_OK;
}

void C_LED_WDL_ITEM::SetItem(ItemStatus* pStatus) { pStatus->status = STATUS_OK; }

C_LED_SWITCH_ITEM::C_LED_SWITCH_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset,
                                     SlotSource wdlSlot, WdlLock wdlLock)
    : firmware::C_NVRAM_ITEM(descriptor, kSetupLedDataVariableName, &kSetupVariableGuid, width, offset),
      wdlLock_(wdlLock) {
    ReadCode();
    // Sampled at construction; SetItem tests this kept value and does not read the item again.
    wdlValue_ = firmware::ReadHiddenItem(wdlSlot());
}

void C_LED_SWITCH_ITEM::ReadCode() {
    ItemStatus s{};
    firmware::C_NVRAM_ITEM::GetItem(&s);
    if (s.status != STATUS_FAILED) TakeCode(s.value);
}

void C_LED_SWITCH_ITEM::TakeCode(int32_t code) {
    mode_ = code;
    // The check also guards the table index. An invalid code is kept in mode_ but leaves the last
    // companion_ in place for SetItem.
    if (IsLightingCode(code)) companion_ = kLightingCodes[code].companion;
}

void C_LED_SWITCH_ITEM::GetItem(ItemStatus* pStatus) {
    if (mode_ == kNoCode) ReadCode();
    // An unset byte (0xFF) or one the BIOS never answered holds no state.
    if (!IsLightingCode(mode_)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->value = kLightingCodes[mode_].switchOn;
    companion_ = kLightingCodes[mode_].companion;
    pStatus->status = STATUS_OK;
}

void C_LED_SWITCH_ITEM::SetItem(ItemStatus* pStatus) {
    const uint8_t requested = static_cast<uint8_t>(pStatus->value);
    if (wdlLock_ == WdlLock::FreezesWhileOn && wdlValue_ == 1) {
        pStatus->status = STATUS_OK;
        return;
    }
    const int32_t code = LightingCodeFor(requested, companion_);
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;  // no answer: the host sees STATUS_NO_ANSWER
    if (!WriteField(static_cast<uint32_t>(code))) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    TakeCode(code);
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
