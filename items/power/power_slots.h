// The item slots of groups 0x09 (overclocking profile) and 0x0B (power and
// platform), in the order their chains create them. Rows name the slots they
// fill and read by these names.
#pragma once
#include <cstdint>

#include "model/items.h"

namespace plugin {

enum class OcProfileSlot : uint8_t { Header, CustomRatio, OcProfile, Count };

enum class PowerSlot : uint8_t {
    Header,
    TurboProfileNumber, TurboProfileZero,  // "VARSTORE_OCMR_SETTINGS_NAME" 0x32, 0x33
    SystemPerformance, TurboProfile,
    // setup switches
    SpeedStep, CStates, PackageCStateLimit, PcieNativePowerManagement, NativeAspm, DmiLinkAspm, PchAspm,
    DmiAspm, DmiGen3Aspm, PegAspm, HotPlug1, HotPlug2, HotPlug3, HotPlug4, HotPlug5, HotPlug6,
    PowerSaveCState,
    // the BIOS's package power fields
    BiosPl2Setting, CtdpPowerLimit2, CpuGeneration, SupportedCores, SupportedAtomCores, BiosPl1Setting,
    CtdpPowerLimit1, PowerSavingMode, IsRplRefresh,
    PptControl, PptLimit, PptValue, PptPsFlag,
    CpuSetup898, SaSetup630,  // created, read by nothing
    Count
};

}  // namespace plugin
