#include "items/vrm/vrm_option_item.h"

#include "firmware/global_lock.h"
#include "hw/igd.h"
#include "platform/trace.h"

namespace plugin {

C_VRM_OPTION_ITEM::C_VRM_OPTION_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset,
                                     const VrmOptionRow* row)
    : firmware::C_OCMR_ITEM(descriptor, width, offset), row_(row), current_(0) {
    ItemStatus stored{};
    firmware::C_OCMR_ITEM::GetItem(&stored);  // a field that cannot be read leaves 0
    // A field counting from 1 holds 3 for index 2; a stored 0 stays 0 instead of becoming -1.
    current_ = row_->decrement && stored.value != 0 ? stored.value - 1 : stored.value;
    if (hw::IGD_OR_OGD == 0) {
        Trace("IGD_OR_OGD = %d \n", hw::IGD_OR_OGD);
        if (row_->needsGraphics) descriptor_.flags |= ITEM_FLAG_INTERNAL;
    }
}

void C_VRM_OPTION_ITEM::GetItem(ItemStatus* pStatus) {
    pStatus->value = current_;
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;  // no answer: the host sees the guard's -1
    if (row_->access == VrmOptionAccess::CodedField) {
        int32_t index = current_;  // a code no option produces answers the index last set
        if (MatchCodedField(row_->field, &index) == VrmMatch::ReadFailed) {
            pStatus->status = STATUS_FAILED;
            return;
        }
        pStatus->value = index;
        if (row_->getTrace != nullptr) Trace(row_->getTrace, index);
    }
    pStatus->status = STATUS_OK;
}

// The sign test keeps index -1 from matching a row whose untouchedIndex is -1.
bool C_VRM_OPTION_ITEM::Untouched(int32_t index) const {
    return row_->untouchedIndex >= 0 && index == row_->untouchedIndex;
}

// Bounds the index before SetItem uses it to pick a code or a row; for a program, the untouched
// index may lie outside the rows.
bool C_VRM_OPTION_ITEM::Accepts(int32_t index) const {
    switch (row_->access) {
        case VrmOptionAccess::None: return true;
        case VrmOptionAccess::CodedField:
            return index >= 0 && static_cast<uint32_t>(index) < row_->field.codes.size();
        case VrmOptionAccess::Program:
            return Untouched(index) || (index >= 0 && index < row_->program.rowCount);
    }
    return false;
}

void C_VRM_OPTION_ITEM::SetItem(ItemStatus* pStatus) {
    const int32_t index = pStatus->value;
    if (!Accepts(index)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    if (row_->access != VrmOptionAccess::None && !Untouched(index)) {
        firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
        if (!lock.Held()) return;
        const uint32_t i = static_cast<uint8_t>(index);
        const bool written = row_->access == VrmOptionAccess::CodedField
                                 ? WriteCodedField(row_->field, i, row_->setTrace)
                                 : RunWriteProgram(row_->program, i);
        if (!written) {
            pStatus->status = STATUS_FAILED;
            return;
        }
    }
    current_ = index;
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
