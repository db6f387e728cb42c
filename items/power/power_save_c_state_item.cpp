/*
 * Presents many BIOS switches as one on/off setting. A set walks the row's list and writes each
 * switch's on or off value. A get asks only two of them, the C-states and the package limit, so
 * changes to the others do not show.
 */
#include "items/power/power_save_c_state_item.h"

#include "platform/trace.h"

namespace plugin {
namespace {

constexpr int32_t kCStatesOn = 1;
constexpr int32_t kPackageLimitOn = 6;

ItemStatus GetThrough(C_ITEM** slot) {
    ItemStatus s{};
    if (*slot == nullptr) return s;  // STATUS_FAILED
    (*slot)->GetItem(&s);
    return s;
}

}  // namespace

void C_POWER_SAVE_C_STATE::GetItem(ItemStatus* pStatus) {
    const ItemStatus cStates = GetThrough(row_->cStates);
    const ItemStatus packageLimit = GetThrough(row_->packageCStateLimit);
    Trace("C_POWER_SAVE_C_STATE get =0x%X\n", packageLimit.value);
    if (cStates.status == STATUS_FAILED || packageLimit.status == STATUS_FAILED) {
        pStatus->status = STATUS_FAILED;  // the BIOS could not be asked
        return;
    }
    // "Off" sends 255 to both fields, which gives 0 here; a package limit of 6 with C-states at
    // 255 gives 0 as well.
    pStatus->value = packageLimit.value == kPackageLimitOn && cStates.value == kCStatesOn ? 1 : 0;
    pStatus->status = STATUS_OK;
}

void C_POWER_SAVE_C_STATE::SetItem(ItemStatus* pStatus) {
    Trace("C_POWER_SAVE_C_STATE set =%d\n", pStatus->value);
    const bool on = pStatus->value != 0;
    // Written whatever the caller's operation: the switch is a BIOS setting only.
    ItemStatus local{};
    local.operation = OP_STORE;
    bool allStored = true;
    for (size_t i = 0; i < row_->switchCount; ++i) {
        const PowerSaveSwitch& sw = row_->switches[i];
        if (*sw.item == nullptr) {
            // One missing item fails the whole setting, but the remaining switches are still
            // written.
            allStored = false;
            continue;
        }
        local.value = on ? sw.on : sw.off;
        (*sw.item)->SetItem(&local);
        if (local.status == STATUS_FAILED) allStored = false;
    }
    pStatus->status = allStored ? STATUS_OK : STATUS_FAILED;
}

}  // namespace plugin
