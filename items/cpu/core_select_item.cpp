#include "items/cpu/core_select_item.h"

#include "items/bios/hidden_items.h"
#include "items/cpu/ratio_staging.h"

namespace plugin {

C_CORE_SELECT_ITEM::C_CORE_SELECT_ITEM(const ItemDescriptor& descriptor, const CoreSelectRow* row)
    : C_ITEM(descriptor) {
    // The group count item must already be created.
    const int32_t groups = firmware::ReadHiddenItem(CpuItemSlot(row->groupCount));
    descriptor_.count = groups;
    if (row->performanceCores) PCoreGroupCount = static_cast<uint8_t>(groups);
}

// A group the BIOS reports and the staging tables hold, or the commit.
bool C_CORE_SELECT_ITEM::Selectable(int32_t value) const {
    return value == kCommit || (IndexInRange(value) && static_cast<uint32_t>(value) < kCoreGroups);
}

void C_CORE_SELECT_ITEM::GetItem(ItemStatus* pStatus) {
    pStatus->value = selection_;
    pStatus->status = STATUS_OK;
}

void C_CORE_SELECT_ITEM::SetItem(ItemStatus* pStatus) {
    if (!Selectable(pStatus->value)) {
        pStatus->status = STATUS_FAILED;  // the selection stays as it was
        return;
    }
    selection_ = static_cast<uint8_t>(pStatus->value);
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
