// "System Performance": a byte the host keeps in the item for as long as the
// library is loaded; nothing behind it.
#pragma once
#include "model/items.h"

namespace plugin {

class C_SYSTEM_PERFORMANCE_ITEM : public C_ITEM {
public:
    explicit C_SYSTEM_PERFORMANCE_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    void GetItem(ItemStatus* pStatus) override {
        pStatus->value = performanceValue_;
        pStatus->status = STATUS_OK;
    }
    void SetItem(ItemStatus* pStatus) override {
        performanceValue_ = static_cast<uint8_t>(pStatus->value);
        pStatus->status = STATUS_OK;
    }

private:
    uint8_t performanceValue_ = 0;
};

}  // namespace plugin
