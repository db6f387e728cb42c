// Group 0x0B (power and platform): the item table, in creation order. The
// turbo profile, power-save and package power items reach the rows they read
// through the slots their rows name; the hidden fields come first.
#include "items/bios/nvram_items.h"
#include "items/power/power_save_c_state_item.h"
#include "items/power/power_slots.h"
#include "items/power/ppt_item.h"
#include "items/power/system_performance_item.h"
#include "items/power/turbo_profile_item.h"
#include "items/chains.h"

namespace plugin {
namespace {

using firmware::C_CPUSETUP_ITEM;
using firmware::C_OCMR_AP_ITEM;
using firmware::C_OCMR_ITEM;
using firmware::C_PCHSETUP_ITEM;
using firmware::C_SASETUP_ITEM;
using firmware::C_SETUP_ITEM;
using S = PowerSlot;

// Rows hold the address of a slot, not the item in it, so they can be compile-time constants
// before any item exists. Code that follows a slot has to expect null until its item has been
// created.
constinit ItemSlots<S> g_slots;

// A hidden item on one BIOS field.
template <class Item, uint32_t Width, uint32_t Offset>
constexpr ItemEntry Field(ItemId id, S slot) {
    return MakeEntry<Item, Width, Offset>(Offer::Hidden, g_slots[slot], {.id = id});
}
// An offered setup switch on a 1-byte field.
template <class Item, uint32_t Offset>
constexpr ItemEntry Switch(ItemId id, const char* name, S slot) {
    // An offset means nothing without its item class. Offset 83 appears twice in the table, as
    // "PCI Express Native Power Management" under C_SETUP_ITEM and as "Hot Plug 1" under
    // C_PCHSETUP_ITEM, so change class and offset together.
    return MakeEntry<Item, 1u, Offset>(Offer::Offered, g_slots[slot], {.id = id, .name = name});
}

constexpr TurboProfileRow kTurboProfile{.profile = g_slots[S::TurboProfileNumber],
                                        .profileZero = g_slots[S::TurboProfileZero]};

// What "Set Power Save C-state" writes, in this order: on, off.
constexpr PowerSaveSwitch kPowerSaveSwitches[] = {
    {.item = g_slots[S::SpeedStep], .on = 1, .off = 1},
    {.item = g_slots[S::CStates], .on = 1, .off = 255},
    {.item = g_slots[S::PackageCStateLimit], .on = 6, .off = 255},
    {.item = g_slots[S::PcieNativePowerManagement], .on = 1, .off = 1},
    {.item = g_slots[S::NativeAspm], .on = 1, .off = 0},
    {.item = g_slots[S::DmiLinkAspm], .on = 2, .off = 0},
    {.item = g_slots[S::PchAspm], .on = 2, .off = 4},
    {.item = g_slots[S::DmiAspm], .on = 2, .off = 0},
    {.item = g_slots[S::DmiGen3Aspm], .on = 2, .off = 0},
    {.item = g_slots[S::PegAspm], .on = 3, .off = 0},
    {.item = g_slots[S::HotPlug1], .on = 0, .off = 0},
    {.item = g_slots[S::HotPlug2], .on = 0, .off = 0},
    {.item = g_slots[S::HotPlug3], .on = 0, .off = 0},
    {.item = g_slots[S::HotPlug4], .on = 0, .off = 0},
    {.item = g_slots[S::HotPlug5], .on = 0, .off = 0},
    {.item = g_slots[S::HotPlug6], .on = 0, .off = 0},
};
static_assert(std::size(kPowerSaveSwitches) == 16);
constexpr PowerSaveRow kPowerSave{.cStates = g_slots[S::CStates], .packageCStateLimit = g_slots[S::PackageCStateLimit],
                                  .switches = kPowerSaveSwitches, .switchCount = std::size(kPowerSaveSwitches)};

// Each C_PPT_ITEM constructor reads nine of these slots at once, so the rows filling them must
// come before the PPT rows in the table. limitItem is followed only when "PPT Ctrl" is set, which
// lets that item be created before "PPT Limit[W]".
constexpr PptSources kPpt{.ctdpPowerLimit1 = g_slots[S::CtdpPowerLimit1],
                          .ctdpPowerLimit2 = g_slots[S::CtdpPowerLimit2],
                          .cpuGeneration = g_slots[S::CpuGeneration],
                          .isRplRefresh = g_slots[S::IsRplRefresh],
                          .supportedCores = g_slots[S::SupportedCores],
                          .supportedAtomCores = g_slots[S::SupportedAtomCores],
                          .powerSavingMode = g_slots[S::PowerSavingMode],
                          .biosPl1Setting = g_slots[S::BiosPl1Setting],
                          .biosPl2Setting = g_slots[S::BiosPl2Setting],
                          .limitItem = g_slots[S::PptLimit]};

constexpr ItemEntry kPowerPlatformItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[S::Header],
                            {.id = 0x0B0600A0, .flags = ITEM_FLAG_HIDDEN, .defaultValue = 3}),
    Field<C_OCMR_ITEM, 1, 0x32>(0x0B24FF00, S::TurboProfileNumber),
    Field<C_OCMR_ITEM, 1, 0x33>(0x0B24FF16, S::TurboProfileZero),
    MakeEntry<C_SYSTEM_PERFORMANCE_ITEM>(Offer::Offered, g_slots[S::SystemPerformance],
                                         {.id = 0x0B060001, .name = "System Performance", .flags = ITEM_FLAG_BIT27}),
    MakeEntry<C_TURBO_PROFILE, &kTurboProfile>(Offer::Offered, g_slots[S::TurboProfile],
                                               {.id = 0x0B060024, .name = "Set Turbo Profile", .step = 1, .count = 3}),
    Switch<C_CPUSETUP_ITEM, 10>(0x0B070060, "Intel(R) SpeedStep(tm)", S::SpeedStep),
    Switch<C_CPUSETUP_ITEM, 21>(0x0B070061, "CPU C states", S::CStates),
    Switch<C_CPUSETUP_ITEM, 76>(0x0B070062, "Package C State Limit", S::PackageCStateLimit),
    Switch<C_SETUP_ITEM, 83>(0x0B070063, "PCI Express Native Power Management", S::PcieNativePowerManagement),
    Switch<C_SETUP_ITEM, 84>(0x0B070064, "Native ASPM", S::NativeAspm),
    Switch<C_PCHSETUP_ITEM, 1304>(0x0B070065, "DMI Link ASPM Control", S::DmiLinkAspm),
    Switch<C_PCHSETUP_ITEM, 284>(0x0B070066, "ASPM", S::PchAspm),
    Switch<C_SASETUP_ITEM, 174>(0x0B070067, "DMI ASPM", S::DmiAspm),
    Switch<C_SASETUP_ITEM, 173>(0x0B070068, "DMI Gen3 ASPM", S::DmiGen3Aspm),
    Switch<C_SASETUP_ITEM, 891>(0x0B070069, "PEG - ASPM", S::PegAspm),
    Switch<C_PCHSETUP_ITEM, 83>(0x0B070070, "Hot Plug 1", S::HotPlug1),
    Switch<C_PCHSETUP_ITEM, 84>(0x0B070071, "Hot Plug 2", S::HotPlug2),
    Switch<C_PCHSETUP_ITEM, 85>(0x0B070072, "Hot Plug 3", S::HotPlug3),
    Switch<C_PCHSETUP_ITEM, 86>(0x0B070073, "Hot Plug 4", S::HotPlug4),
    Switch<C_PCHSETUP_ITEM, 87>(0x0B070074, "Hot Plug 5", S::HotPlug5),
    Switch<C_PCHSETUP_ITEM, 88>(0x0B070075, "Hot Plug 6", S::HotPlug6),
    MakeEntry<C_POWER_SAVE_C_STATE, &kPowerSave>(
        Offer::Offered, g_slots[S::PowerSaveCState],
        {.id = 0x0B060055, .name = "Set Power Save C-state", .flags = ITEM_FLAG_BIT27}),
    Field<C_OCMR_ITEM, 2, 0x4B8>(0x0B24FF84, S::BiosPl2Setting),
    Field<C_OCMR_AP_ITEM, 2, 14>(0x0B24FF85, S::CtdpPowerLimit2),
    Field<C_OCMR_AP_ITEM, 1, 16>(0x0B24FF86, S::CpuGeneration),
    Field<C_OCMR_AP_ITEM, 1, 17>(0x0B24FF87, S::SupportedCores),
    Field<C_OCMR_AP_ITEM, 1, 18>(0x0B24FF88, S::SupportedAtomCores),
    Field<C_OCMR_ITEM, 2, 0x4B4>(0x0B24FF89, S::BiosPl1Setting),
    Field<C_OCMR_AP_ITEM, 2, 12>(0x0B24FF8A, S::CtdpPowerLimit1),
    Field<C_OCMR_AP_ITEM, 1, 19>(0x0B24FF8B, S::PowerSavingMode),
    Field<C_OCMR_AP_ITEM, 1, 20>(0x0B24FF8C, S::IsRplRefresh),
    MakeEntry<C_PPT_ITEM, PptRole::Control, &kPpt>(
        Offer::Offered, g_slots[S::PptControl],
        {.id = 0x0B060080, .name = "PPT Ctrl", .flags = ITEM_FLAG_BIT27, .step = 1, .count = 2}),
    MakeEntry<C_PPT_ITEM, PptRole::Limit, &kPpt>(
        Offer::Offered, g_slots[S::PptLimit], {.id = 0x0B060081, .name = "PPT Limit[W]", .flags = ITEM_FLAG_BIT27}),
    MakeEntry<C_PPT_ITEM, PptRole::Power, &kPpt>(Offer::Offered, g_slots[S::PptValue],
                                                 {.id = 0x0B060082, .name = "PPT Value[W]"}),
    MakeEntry<C_PPT_ITEM, PptRole::LimitsAsExpected, &kPpt>(
        Offer::Offered, g_slots[S::PptPsFlag], {.id = 0x0B060083, .name = "PPT PS Flag", .step = 1, .count = 2}),
    Field<C_CPUSETUP_ITEM, 1, 898>(0x0B24FF8D, S::CpuSetup898),
    Field<C_SASETUP_ITEM, 1, 630>(0x0B24FF8E, S::SaSetup630),
};
static_assert(g_slots.EachFilledOnceBy(kPowerPlatformItems));
static_assert(OfferedRows(kPowerPlatformItems) == kOfferedRows.powerPlatform);

}  // namespace

ItemChain PowerPlatformChain() { return kPowerPlatformItems; }

}  // namespace plugin
