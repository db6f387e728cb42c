/*
 * Keeps a core group selection in memory for the ratio items; no hardware is touched.
 */
#include "items/cpu/core_select_item.h"

#include "firmware/hidden_items.h"
#include "items/cpu/ratio_staging.h"

namespace plugin {

C_CORE_SELECT_ITEM::C_CORE_SELECT_ITEM(const ItemDescriptor& descriptor, const CoreSelectRow* row)
    : C_ITEM(descriptor) {
    // The group count item must already be created.
    const int32_t groups = firmware::ReadHiddenItem(CpuItemSlot(row->groupCount));
    descriptor_.count = groups;
    if (row->performanceCores) PCoreGroupCount = static_cast<uint8_t>(groups);
}

void C_CORE_SELECT_ITEM::GetItem(ItemStatus* pStatus) {
    pStatus->value = selection_;
    pStatus->status = STATUS_OK;
}

void C_CORE_SELECT_ITEM::SetItem(ItemStatus* pStatus) {
    // Not checked against the count, because kCommit (0xFF) lies outside it and has to pass.
    selection_ = static_cast<uint8_t>(pStatus->value);
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
