// "CPU Graphics Frequency": the integrated graphics ratio (index = ratio - 1),
// set live through the graphics domain's ratio ceiling and the ratio override
// byte, and stored for the BIOS through a hidden settings item. Its
// constructor refreshes hw::IGD_OR_OGD, which group 0x0E reads later.
#pragma once
#include "items/cpu/cpu_slots.h"

namespace plugin {

struct GtRatioRow {
    CpuSlot biosRatio;  // hidden item: the BIOS's graphics ratio setting
};

class GT_RATIO_ITEM : public C_ITEM {
public:
    GT_RATIO_ITEM(const ItemDescriptor& descriptor, const GtRatioRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    const GtRatioRow* row_;
};

}  // namespace plugin
