#include "items/cpu/pmic_item.h"

#include <cstring>

#include "hw/hw_status.h"
#include "hw/smbus.h"

namespace plugin {
namespace {

constexpr uint8_t kFirstPmic = hw::kSmbusPmic0;
constexpr uint8_t kPastPmics = hw::kSmbusPmic0 + hw::kSmbusPmicCount;  // 0x4C
constexpr uint8_t kPresenceRegister = 0x29;
constexpr int32_t kWideStepCode = 2;
constexpr uint32_t kPresenceBytes = hw::kSmbusPmicCount;

bool Present(uint8_t address) { return hw::SmbusReadByte(address, kPresenceRegister) != 0; }
bool IsPmic(uint8_t address) { return address >= kFirstPmic && address < kPastPmics; }

// The first present PMIC, or the address past the last when none is.
uint8_t FirstPresent() {
    // When none answers, the result is 0x4C, which IsPmic rejects, so callers need no separate
    // flag.
    uint8_t address = kFirstPmic;
    while (address < kPastPmics && !Present(address)) ++address;
    return address;
}

}  // namespace

void C_PMIC_SELECT_ITEM::GetItem(ItemStatus* pStatus) {
    if (row_->reportsPresence) {
        // The size is checked before the bus is probed. The block receives one byte per PMIC, 1
        // for present and 0 for absent.
        if (pStatus->data == nullptr || pStatus->dataSize < kPresenceBytes) {
            pStatus->status = STATUS_BUFFER_TOO_SMALL;
            return;
        }
        uint8_t present[kPresenceBytes];
        for (uint8_t n = 0; n < kPresenceBytes; ++n) present[n] = Present(static_cast<uint8_t>(kFirstPmic + n)) ? 1 : 0;
        std::memcpy(pStatus->data, present, kPresenceBytes);
        pStatus->dataSize = kPresenceBytes;
    }
    pStatus->value = selection;
    pStatus->status = STATUS_OK;
}

void C_PMIC_SELECT_ITEM::SetItem(ItemStatus* pStatus) {
    const int32_t s = pStatus->value;
    if ((s < 0 || s >= hw::kSmbusPmicCount) && s != kPmicSelectAll) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    selection = static_cast<uint8_t>(s);
    pStatus->status = STATUS_OK;
}

C_PMIC_ITEM::C_PMIC_ITEM(const ItemDescriptor& descriptor, const PmicRow* row)
    : C_ITEM(descriptor), row_(row), PmicRegister(row->registers[0]) {
    int32_t step = row->step;
    if (row->wideStepByte != CpuSlot::Count) {
        C_ITEM* rangeByte = *CpuItemSlot(row->wideStepByte);
        // The zeroed status makes a missing range item read as 0, which is not the wide code, so
        // the ordinary step stays.
        ItemStatus s{};
        if (rangeByte != nullptr) rangeByte->GetItem(&s);
        if (s.status != STATUS_FAILED && s.value == kWideStepCode) step = row->wideStep;
    }
    descriptor_.minimum = static_cast<uint32_t>(row->minimum);
    descriptor_.step = step;
    descriptor_.count = row->count;
}

uint8_t C_PMIC_ITEM::Selection() const {
    C_ITEM* select = *CpuItemSlot(row_->select);
    ItemStatus s{};
    // Preset to "all" so that a missing select item addresses all PMICs rather than number 0.
    s.value = kPmicSelectAll;
    if (select != nullptr) select->GetItem(&s);
    return static_cast<uint8_t>(s.value);
}

void C_PMIC_ITEM::GetItem(ItemStatus* pStatus) {
    const uint8_t s = Selection();
    const uint8_t address = s == kPmicSelectAll ? FirstPresent() : static_cast<uint8_t>((kFirstPmic + s) & 0x7F);
    if (!IsPmic(address)) {  // no PMIC present: nothing to read
        pStatus->status = STATUS_FAILED;
        return;
    }
    uint8_t r = 0;
    if (hw::SmbusReadByte(address, PmicRegister, &r) != hw::HW_STATUS_SUCCESS) {  // a failed read is no value
        pStatus->status = STATUS_FAILED;
        return;
    }
    const int32_t field = r >> row_->shift & row_->mask;
    pStatus->value = row_->holdsIndexPlusOne ? (field != 0 ? field - 1 : 0) : field;
    pStatus->status = STATUS_OK;
}

void C_PMIC_ITEM::SetItem(ItemStatus* pStatus) {
    if (!IndexInRange(pStatus->value)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    const int32_t stored = row_->holdsIndexPlusOne ? pStatus->value + 1 : pStatus->value;
    if (stored > row_->mask) {  // wider than the field
        pStatus->status = STATUS_FAILED;
        return;
    }
    const uint8_t fieldMask = static_cast<uint8_t>(row_->mask << row_->shift);
    const uint8_t bits = static_cast<uint8_t>(stored << row_->shift);

    const uint8_t s = Selection();
    const uint8_t only = static_cast<uint8_t>((kFirstPmic + s) & 0x7F);
    bool wroteAny = false;
    for (uint8_t address = kFirstPmic; address < kPastPmics; ++address) {
        if (s == kPmicSelectAll ? !Present(address) : address != only) continue;
        for (uint8_t i = 0; i < row_->registerCount; ++i)
            if (hw::SmbusUpdateByte(address, row_->registers[i], fieldMask, bits) != hw::HW_STATUS_SUCCESS) {
                pStatus->status = STATUS_FAILED;
                return;
            }
        wroteAny = true;
    }
    pStatus->status = wroteAny ? STATUS_OK : STATUS_FAILED;
}

}  // namespace plugin
