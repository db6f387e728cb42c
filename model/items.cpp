#include "model/items.h"

#include "platform/trace.h"

namespace plugin {

void C_ITEM::GetInfo(ItemDescriptor* out) { *out = descriptor_; }
void C_ITEM::GetItem(ItemStatus* pStatus) { pStatus->status = STATUS_UNSUPPORTED; }
void C_ITEM::SetItem(ItemStatus* pStatus) { pStatus->status = STATUS_UNSUPPORTED; }

void C_GROUP_ITEM::GetItem(ItemStatus* pStatus) {
    pStatus->status = STATUS_OK;
    pStatus->value = descriptor_.defaultValue;
}

void C_CONST_ITEM::GetItem(ItemStatus* pStatus) {
    pStatus->status = STATUS_OK;
    pStatus->value = constValue_;
}

void C_CACHED_ITEM::GetItem(ItemStatus* pStatus) {
    if (cachedValue_ == kNotRead) {
        ReadRaw(reinterpret_cast<uint32_t*>(&pStatus->value));
        cachedValue_ = pStatus->value;
    }
    pStatus->value = cachedValue_;
    pStatus->status = STATUS_OK;
    if (cachedValue_ == descriptor_.defaultValue) pStatus->status |= STATUS_DEFAULT;
}

void C_CACHED_ITEM::SetItem(ItemStatus* pStatus) {
    if (pStatus->operation & OP_STORE) {
        cachedValue_ = pStatus->value;
        WriteRaw(static_cast<uint32_t>(pStatus->value));
    }
    pStatus->status = STATUS_OK;
}

void C_CACHED_ITEM::ReadRaw(uint32_t* out) { *out = static_cast<uint32_t>(kNotRead); }
void C_CACHED_ITEM::WriteRaw(uint32_t) {}

namespace {
void ReportNoAnswer(C_ITEM* item, const char* format) {
    ItemDescriptor descriptor{};
    item->GetInfo(&descriptor);
    Trace(format, descriptor.id);
}
}  // namespace

void GuardedGetItem(C_ITEM* item, ItemStatus* pStatus) {
    pStatus->status = STATUS_NO_ANSWER;
    item->GetItem(pStatus);
    if (pStatus->status == STATUS_NO_ANSWER)
        ReportNoAnswer(item, "item %08X GetItem function return invalid status\n");
}

void GuardedSetItem(C_ITEM* item, ItemStatus* pStatus) {
    pStatus->status = STATUS_NO_ANSWER;
    item->SetItem(pStatus);
    if (pStatus->status == STATUS_NO_ANSWER)
        ReportNoAnswer(item, "item %08X SetItem function return invalid status\n");
}

}  // namespace plugin
