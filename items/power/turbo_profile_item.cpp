#include "items/power/turbo_profile_item.h"

#include "platform/trace.h"

namespace plugin {
namespace {

constexpr int32_t kProfileAnswer = 1;

// A field write through its hidden item on the caller's record; false when the BIOS did not take it.
bool StoreThrough(C_ITEM** slot, ItemStatus* record) {
    record->operation |= OP_STORE;
    if (*slot == nullptr) return false;
    (*slot)->SetItem(record);
    return record->status != STATUS_FAILED;
}

}  // namespace

C_TURBO_PROFILE::C_TURBO_PROFILE(const ItemDescriptor& descriptor, const TurboProfileRow* row)
    : C_ITEM(descriptor), row_(row) {
    Trace("C_TURBO_PROFILE::C_TURBO_PROFILE\n");
}

void C_TURBO_PROFILE::GetItem(ItemStatus* pStatus) {
    Trace("C_TURBO_PROFILE::GetItem\n");
    pStatus->value = kProfileAnswer;
    pStatus->status = STATUS_OK;
}

void C_TURBO_PROFILE::SetItem(ItemStatus* pStatus) {
    Trace("C_TURBO_PROFILE::SetItem\n");
    bool stored = true;
    if (pStatus->operation & OP_STORE) {
        // The caller's record carries both writes; it ends holding the second value.
        pStatus->value &= 0xF;
        stored = StoreThrough(row_->profile, pStatus);
        pStatus->value = pStatus->value == 0 ? 1 : 0;
        stored = StoreThrough(row_->profileZero, pStatus) && stored;
    }
    Trace("apply TURBO_PROFILE_SETTINGS Done\n");
    pStatus->status = stored ? STATUS_OK : STATUS_FAILED;
}

}  // namespace plugin
