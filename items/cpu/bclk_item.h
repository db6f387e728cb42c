// "BCLK Frequency": the processor's base clock, read and set live through the
// mailbox (commands 0x22 and 0x23, kHz). Index = (kHz - 40000) / step. Built
// on the 4-byte field at offset 1 of the overclocking settings variable,
// which it never reads or writes itself.
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"

namespace plugin {

class C_OCMR_ITEM_BCLK : public firmware::C_OCMR_ITEM {
public:
    C_OCMR_ITEM_BCLK(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;
};

}  // namespace plugin
