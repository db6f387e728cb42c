#include "items/vrm/vrm_frequency_item.h"

#include "firmware/global_lock.h"
#include "hw/igd.h"

namespace plugin {

C_VRM_FREQUENCY_ITEM::C_VRM_FREQUENCY_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset,
                                           const VrmFrequencyRow* row)
    : firmware::C_OCMR_ITEM(descriptor, width, offset), row_(row), current_(0) {
    // The index of the default frequency, in unsigned arithmetic (a range without a step starts at 0).
    const uint32_t step = static_cast<uint32_t>(GetStep()) * 10;
    if (step != 0) current_ = static_cast<int32_t>((static_cast<uint32_t>(GetDefaultValue()) - GetMinimum()) * 10 / step);
    if (hw::IGD_OR_OGD == 0 && row_->needsGraphics) descriptor_.flags |= ITEM_FLAG_INTERNAL;
}

void C_VRM_FREQUENCY_ITEM::GetItem(ItemStatus* pStatus) {
    pStatus->value = current_;
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;  // no answer: the host sees the guard's -1
    int32_t index = current_;  // a code no option produces answers the index last set
    if (MatchCodedField(row_->field, &index) == VrmMatch::ReadFailed) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->value = index;
    pStatus->status = STATUS_OK;
}

void C_VRM_FREQUENCY_ITEM::SetItem(ItemStatus* pStatus) {
    const int32_t index = pStatus->value;
    if (index < 0 || static_cast<uint32_t>(index) >= row_->field.codes.size()) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;
    if (!WriteCodedField(row_->field, static_cast<uint32_t>(index), nullptr)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    current_ = index;
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
