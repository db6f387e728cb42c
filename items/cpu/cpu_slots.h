// The item slots of group 0x03 (CPU tuning), in the order the chain creates
// them. Rows and item classes name the slots they read by these names.
#pragma once
#include <cstdint>

#include "model/items.h"

namespace plugin {

enum class CpuSlot : uint8_t {
    Header,
    // BIOS facts about the processor ("VARSTORE_OCMR_SETTINGS_AP_DATA_NAME")
    PDefaultRatio0, PDefaultRatio1, PDefaultRatio2, PDefaultRatio3,
    PDefaultRatio4, PDefaultRatio5, PDefaultRatio6, PDefaultRatio7,
    PGroupCount, EGroupCount, ApByte10, EBaseRatio,
    // BIOS overclocking settings ("VARSTORE_OCMR_SETTINGS_NAME")
    PBiosCommit,
    PBiosRatio0, PBiosRatio1, PBiosRatio2, PBiosRatio3, PBiosRatio4, PBiosRatio5, PBiosRatio6, PBiosRatio7,
    EBiosCommit,
    EBiosRatio0, EBiosRatio1, EBiosRatio2, EBiosRatio3, EBiosRatio4, EBiosRatio5, EBiosRatio6, EBiosRatio7,
    GtBiosRatio,
    Ocmr161, DramVoltageRange, Ocmr15C, Ocmr63, Ocmr61, Ocmr226, Ocmr4BC, Ocmr4BD, Ocmr4BE, Ocmr2E, Ocmr2D,
    Ocmr157, Ocmr158, Ocmr4A3, Ocmr4A5, Ocmr566, Ocmr565,
    // offered items
    BaseClock, GraphicsRatio, PCoreSelect, ECoreSelect, PDefaultRatioView, PCoreRatio, ECoreRatio, CacheRatio,
    AvxOffset, CoreVoltage, SystemAgentVoltage, L2Voltage, CacheVoltage,
    CoreVrmVoltage, MemoryControllerVoltage, CpuInputVoltage, CpuSmallRail18Voltage, PllTerminationVoltage,
    PchCoreVoltage, PchPrimary105Voltage, PchPrimary18Voltage, GraphicsVrmVoltage,
    SpdHubVldo, SpdHubVddio, DramVdd, DramVddq, DramVpp, DramVddFrequency, DramVddqFrequency, DramVppFrequency,
    DramCurrentCapability, PmicPresence, PmicSelect,
    Count
};
inline constexpr uint32_t kCpuSlotCount = static_cast<uint32_t>(CpuSlot::Count);

// The slot's address (its item once the chain has created it).
C_ITEM** CpuItemSlot(CpuSlot slot);

// The n-th of a run of consecutive slots (core groups 0 to 7).
constexpr CpuSlot CpuSlotAt(CpuSlot first, uint32_t n) {
    return static_cast<CpuSlot>(static_cast<uint32_t>(first) + n);
}

}  // namespace plugin
