// Turbo ratio limits per core group: "Default Performance Core Ratio" (the
// BIOS's defaults, read only), "Performance Core Ratio" and "Efficient Core
// Ratio". Values are indexes, ratio = value + minimum. A SetItem with a group
// selected stages one ratio; with the select item at 0xFF it commits every
// staged group, live (OP_APPLY: the turbo ratio MSR and, for the performance
// cores of an unlocked processor, the cores' ratio ceiling in the mailbox) or
// into the BIOS settings (OP_STORE).
#pragma once
#include <cstdint>

#include "items/cpu/cpu_slots.h"

namespace plugin {

struct TurboRatioRow {
    bool defaultView;         // reads the BIOS default ratios; nothing to set
    CpuSlot select;           // the core select item that names the group
    CpuSlot firstDefaultRatio;  // default view: hidden default ratio of group 0 (eight in a row)
    uint32_t ratioMsr;        // turbo ratio limits, a byte per group
    bool baseFromPlatformInfo;  // the base ratio from MSR 0xCE, else from the hidden item below
    CpuSlot baseRatio;
    uint8_t* liveRatios;      // staging tables
    uint8_t* biosRatios;
    CpuSlot firstBiosRatio;   // hidden BIOS ratio of group 0 (eight in a row)
    CpuSlot biosCommit;       // hidden BIOS byte a BIOS commit sets to 2
    bool commitsRatioCeiling; // a live commit also sets the cores' ratio ceiling (performance cores)
};

class C_TURBO_RATIO_ITEM : public C_ITEM {
public:
    C_TURBO_RATIO_ITEM(const ItemDescriptor& descriptor, const TurboRatioRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    void SetLive(ItemStatus* pStatus, uint32_t group);
    void SetBios(ItemStatus* pStatus, uint32_t group);
    bool CommitLive(ItemStatus* pStatus);
    // Stores every staged BIOS ratio through its hidden item with the caller's record (its
    // operation set to OP_STORE first when asStore); false if one failed.
    bool WriteStagedBiosRatios(ItemStatus* pStatus, bool asStore);

    const TurboRatioRow* row_;
    uint8_t SwPatchFlag = 0;  // 1 while BIOS-staged ratios wait for a commit
    bool baseKnown_ = true;   // false when the BIOS did not answer the base ratio at load
};

}  // namespace plugin
