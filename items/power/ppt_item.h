// The package power items: the optimized-limit switch ("PPT Ctrl"), both
// package limits as one value ("PPT Limit[W]"), the present package power
// ("PPT Value[W]") and whether the limits are where the board puts them
// ("PPT PS Flag"). One class; the row says which of the four an item is.
#pragma once
#include <cstdint>

#include "hw/package_power.h"
#include "model/items.h"

namespace plugin {

enum class PptRole : uint8_t { Control, Limit, Power, LimitsAsExpected };

// The BIOS fields the items read (hidden items of the group) and the limit item that "PPT Ctrl" drives.
struct PptSources {
    C_ITEM** ctdpPowerLimit1;
    C_ITEM** ctdpPowerLimit2;
    C_ITEM** cpuGeneration;
    C_ITEM** isRplRefresh;
    C_ITEM** supportedCores;
    C_ITEM** supportedAtomCores;
    C_ITEM** powerSavingMode;
    C_ITEM** biosPl1Setting;  // 0: the BIOS's own PL1
    C_ITEM** biosPl2Setting;  // 0: the BIOS's own PL2
    C_ITEM** limitItem;
};

class C_PPT_ITEM : public C_ITEM {
public:
    C_PPT_ITEM(const ItemDescriptor& descriptor, PptRole role, const PptSources* sources);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    // Whether the package limits are what the BIOS's settings make them (in *expected); false when
    // a BIOS field it needs went unanswered.
    bool LimitsAsExpected(bool* expected) const;
    bool SetLimits(int32_t watts) const;  // false when the processor's limits are locked

    PptRole role_;
    const PptSources* sources_;
    uint8_t powerSaving_ = 0;
    hw::PackagePowerSample sample_{};
    int32_t CtdpPowerLimit1_ = 0;
    int32_t CtdpPowerLimit2_ = 0;
    bool ctdpLimitsKnown_ = false;  // the BIOS answered both limits at load
    int32_t ctdpOptimizeValue_ = 0;
};

}  // namespace plugin
