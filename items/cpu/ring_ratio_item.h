// "CPU Cache Ratio": the cache (ring) ratio, read from MSR 0x620 and set live
// into both of its limits and into the cache domain's ratio ceiling.
#pragma once
#include "model/items.h"

namespace plugin {

class C_RING_RATIO_ITEM : public C_ITEM {
public:
    explicit C_RING_RATIO_ITEM(const ItemDescriptor& descriptor);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;
};

}  // namespace plugin
