// Group 0x03 (CPU tuning): the item table, in creation order. Constructors
// read rows created before them (core group counts, base ratios, the DRAM
// voltage range byte), so the order is part of the table. The graphics ratio
// and graphics voltage constructors leave hw::IGD_OR_OGD for group 0x0E.
#include "items/cpu/avx_offset_item.h"
#include "items/cpu/bclk_item.h"
#include "items/cpu/core_select_item.h"
#include "items/cpu/cpu_slots.h"
#include "items/cpu/gt_ratio_item.h"
#include "items/cpu/internal_voltage_item.h"
#include "items/cpu/misc_voltage_item.h"
#include "items/cpu/mps2940_voltage_item.h"
#include "items/cpu/pmic_item.h"
#include "items/cpu/ratio_staging.h"
#include "items/cpu/ring_ratio_item.h"
#include "items/cpu/turbo_ratio_item.h"
#include "items/cpu/vrm_voltage_item.h"
#include "items/bios/nvram_items.h"
#include "items/chains.h"

namespace plugin {
namespace {

// One pointer cell per CpuSlot, private to this file; code elsewhere reaches it through
// CpuItemSlot. constinit makes the compiler prove that the cells are set up before any run-time
// initialiser, so using them during start-up does not depend on the order in which source files
// are initialised. The object is not const because the cells are filled as the chain creates its
// items.
constinit ItemSlots<CpuSlot> g_slots;

// Yields the address of a cell, not the item in it. The address is a constant expression and can
// stand in the constexpr table below, while the content is known only once the item exists.
constexpr C_ITEM** Slot(CpuSlot s) { return g_slots[s]; }

using S = CpuSlot;

// A hidden item: a 1- or 2-byte field of one of the two overclocking variables.
template <class Item, uint32_t Width, uint32_t Offset>
constexpr ItemEntry Field(ItemId id, CpuSlot slot) {
    // Only the id is given, so name, flags, default, minimum, step and count keep what the
    // descriptor declares for omitted members. Nothing here ties an offset to its slot: two
    // swapped offsets still compile.
    return MakeEntry<Item, Width, Offset>(Offer::Hidden, Slot(slot), {.id = id});
}
// Ap<2>(0x0300FF13, S::PDefaultRatio0) describes the single byte at offset 2 of the
// processor-facts variable.
template <uint32_t Offset>
constexpr ItemEntry Ap(ItemId id, CpuSlot slot) { return Field<firmware::C_OCMR_AP_ITEM, 1, Offset>(id, slot); }
// Width follows Offset so that it can default to 1. The table overrides it twice: Ocmr<0x4A3, 2>
// covers bytes 0x4A3 and 0x4A4, and the next field starts at 0x4A5, so the two do not overlap.
template <uint32_t Offset, uint32_t Width = 1>
constexpr ItemEntry Ocmr(ItemId id, CpuSlot slot) { return Field<firmware::C_OCMR_ITEM, Width, Offset>(id, slot); }

// Per-item constants of the classes that serve several items.
constexpr CoreSelectRow kPCoreSelect{.groupCount = S::PGroupCount, .performanceCores = true};
constexpr CoreSelectRow kECoreSelect{.groupCount = S::EGroupCount, .performanceCores = false};

// Shares S::PCoreSelect with kPCoreRatio, so one selection serves both items. 0, nullptr and
// S::Count mark what the view does without: a register, staging arrays, a commit slot.
// firstDefaultRatio is the start of a run, so PDefaultRatio0 to PDefaultRatio7 must stay
// consecutive in CpuSlot for CpuSlotAt to find group n at start + n.
constexpr TurboRatioRow kPDefaultRatioView{.defaultView = true, .select = S::PCoreSelect,
                                           .firstDefaultRatio = S::PDefaultRatio0, .ratioMsr = 0,
                                           .baseFromPlatformInfo = false, .baseRatio = S::Count,
                                           .liveRatios = nullptr, .biosRatios = nullptr,
                                           .firstBiosRatio = S::Count, .biosCommit = S::Count,
                                           .commitsRatioCeiling = false};
// 0x1AD is kTurboRatioLimit in cpu_msrs.h, one byte per core group: group 2 sits in bits 23:16.
// baseFromPlatformInfo is set, so baseRatio names no slot. Of the three ratio rows, this alone
// sets commitsRatioCeiling.
constexpr TurboRatioRow kPCoreRatio{.defaultView = false, .select = S::PCoreSelect, .firstDefaultRatio = S::Count,
                                    .ratioMsr = 0x1AD, .baseFromPlatformInfo = true, .baseRatio = S::Count,
                                    .liveRatios = PCoreLiveRatios, .biosRatios = PCoreBiosRatios,
                                    .firstBiosRatio = S::PBiosRatio0, .biosCommit = S::PBiosCommit,
                                    .commitsRatioCeiling = true};
// 0x650 is kETurboRatioLimit, also one byte per group. The base ratio comes from a hidden item
// instead of the platform register: EBaseRatio, the byte at offset 11 of the processor-facts
// variable, created earlier in the table.
constexpr TurboRatioRow kECoreRatio{.defaultView = false, .select = S::ECoreSelect, .firstDefaultRatio = S::Count,
                                    .ratioMsr = 0x650, .baseFromPlatformInfo = false, .baseRatio = S::EBaseRatio,
                                    .liveRatios = ECoreLiveRatios, .biosRatios = ECoreBiosRatios,
                                    .firstBiosRatio = S::EBiosRatio0, .biosCommit = S::EBiosCommit,
                                    .commitsRatioCeiling = false};

constexpr const char* kPairTrace = "*ptr  : 0x%X, *(ptr + 1)  : 0x%X\n";
constexpr const char* kSystemAgentPairTrace = "*ptr  : 0x%X, *(ptr + 1) : 0x%X\n";
// The core, L2 and cache domains share a target range and a centred offset range.
constexpr InternalVoltageRow CoreDomain(uint8_t domain, CpuSlot requiresGroups) {
    return {.domain = domain, .targetBaseMv = 250, .targetDefault = 750, .targetCount = 1671,
            .offsetMinimum = 0x00FFFC19, .offsetCount = 1999, .offsetCentred = true, .requiresGroups = requiresGroups,
            .pairTrace = kPairTrace};
}
constexpr InternalVoltageRow kCoreVoltage = CoreDomain(0, S::Count);
constexpr InternalVoltageRow kSystemAgentVoltage{
    .domain = 4, .targetBaseMv = 700, .targetDefault = 300, .targetCount = 901, .offsetMinimum = 0,
    .offsetCount = 1000, .offsetCentred = false, .requiresGroups = S::Count, .pairTrace = kSystemAgentPairTrace};
constexpr InternalVoltageRow kL2Voltage = CoreDomain(5, S::EGroupCount);
constexpr InternalVoltageRow kCacheVoltage = CoreDomain(2, S::Count);

constexpr GtRatioRow kGraphicsRatio{.biosRatio = S::GtBiosRatio};

// External voltages: the regulator controller's two outputs, the auxiliary
// rails (8-bit address, register), the input rail, the pads of the chipset's
// 1.8 V rail.
constexpr VrmOutputRow kCoreVrm{.modeReg1 = 0x1D, .modeReg2 = 0x1E, .fixedVoltageReg = 0x14,
                                .offsetRegs = {7, 8, 9, 10}, .offsetRegCount = 4, .needsIntegratedGraphics = false};
constexpr VrmOutputRow kGraphicsVrm{.modeReg1 = 0x39, .modeReg2 = 0x3A, .fixedVoltageReg = 0x32,
                                    .offsetRegs = {0x2B, 0x2C}, .offsetRegCount = 2, .needsIntegratedGraphics = true};
constexpr MiscVoltageRow kMemoryControllerRail{.addressByte = 0x20, .deviceRegister = 3};
constexpr MiscVoltageRow kCpuSmallRail18{.addressByte = 0x2A, .deviceRegister = 1};
constexpr MiscVoltageRow kPllTerminationRail{.addressByte = 0x20, .deviceRegister = 2};
constexpr MiscVoltageRow kPchCoreRail{.addressByte = 0x2A, .deviceRegister = 2};
constexpr MiscVoltageRow kPchPrimaryRail105{.addressByte = 0x2A, .deviceRegister = 3};
constexpr Mps2940Row kCpuInputRail{.modeReg = 0xE4, .vidReg = 0x21, .offsetReg = 0x23};
constexpr PchGpioVoltageRow kPchPrimaryRail18{.padA = 0x08110015, .padB = 0x080E0007};

// DRAM PMIC fields: registers, field position and width, range (mV, kHz, mA).
constexpr PmicRow Pmic(uint8_t reg, uint8_t shift, uint8_t mask, int32_t minimum, int32_t step, int32_t count,
                       CpuSlot wideStepByte = S::Count) {
    return {.registers = {reg}, .registerCount = 1, .shift = shift, .mask = mask, .holdsIndexPlusOne = false,
            .minimum = minimum, .step = step, .count = count, .wideStepByte = wideStepByte, .wideStep = 10,
            .select = S::PmicSelect};
}
constexpr PmicRow kSpdHubVldo = Pmic(0x2B, 6, 0x03, 1700, 100, 4);
constexpr PmicRow kSpdHubVddio = Pmic(0x2B, 1, 0x03, 900, 100, 4);
constexpr PmicRow kDramVdd = Pmic(0x21, 1, 0x7F, 800, 5, 128, S::DramVoltageRange);
constexpr PmicRow kDramVddq = Pmic(0x25, 1, 0x7F, 800, 5, 128, S::DramVoltageRange);
constexpr PmicRow kDramVpp = Pmic(0x27, 1, 0x7F, 1500, 5, 128);
constexpr PmicRow kDramVddFrequency = Pmic(0x29, 4, 0x03, 750, 250, 4);
constexpr PmicRow kDramVddqFrequency = Pmic(0x2A, 4, 0x03, 750, 250, 4);
constexpr PmicRow kDramVppFrequency = Pmic(0x2A, 0, 0x03, 750, 250, 4);
constexpr PmicRow kDramCurrentCapability{
    .registers = {0x1C, 0x1E, 0x1F}, .registerCount = 3, .shift = 2, .mask = 0x3F, .holdsIndexPlusOne = true,
    .minimum = 125, .step = 125, .count = 63, .wideStepByte = S::Count, .wideStep = 0, .select = S::PmicSelect};
constexpr PmicSelectRow kPmicPresence{.reportsPresence = true};
constexpr PmicSelectRow kPmicSelection{.reportsPresence = false};

constexpr ItemEntry kCpuTuningItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, Slot(S::Header), {.id = 0x030600A0, .flags = ITEM_FLAG_HIDDEN}),

    Ap<2>(0x0300FF13, S::PDefaultRatio0), Ap<3>(0x0300FF14, S::PDefaultRatio1),
    Ap<4>(0x0300FF15, S::PDefaultRatio2), Ap<5>(0x0300FF16, S::PDefaultRatio3),
    Ap<6>(0x0300FF17, S::PDefaultRatio4), Ap<7>(0x0300FF19, S::PDefaultRatio5),
    Ap<8>(0x0300FF1A, S::PDefaultRatio6), Ap<9>(0x0300FF1B, S::PDefaultRatio7),
    Ap<0>(0x0300FF20, S::PGroupCount), Ap<1>(0x0300FF21, S::EGroupCount),
    Ap<10>(0x0300FF22, S::ApByte10), Ap<11>(0x0300FF23, S::EBaseRatio),

    Ocmr<0x37>(0x03FF0001, S::PBiosCommit),
    Ocmr<0x38>(0x03FF0002, S::PBiosRatio0), Ocmr<0x39>(0x03FF0003, S::PBiosRatio1),
    Ocmr<0x3A>(0x03FF0004, S::PBiosRatio2), Ocmr<0x3B>(0x03FF0005, S::PBiosRatio3),
    Ocmr<0x3C>(0x03FF0006, S::PBiosRatio4), Ocmr<0x3D>(0x03FF0007, S::PBiosRatio5),
    Ocmr<0x3E>(0x03FF0008, S::PBiosRatio6), Ocmr<0x3F>(0x03FF0009, S::PBiosRatio7),
    Ocmr<0x49>(0x03FF0011, S::EBiosCommit),
    Ocmr<0x4A>(0x03FF0012, S::EBiosRatio0), Ocmr<0x4B>(0x03FF0013, S::EBiosRatio1),
    Ocmr<0x4C>(0x03FF0014, S::EBiosRatio2), Ocmr<0x4D>(0x03FF0015, S::EBiosRatio3),
    Ocmr<0x4E>(0x03FF0016, S::EBiosRatio4), Ocmr<0x4F>(0x03FF0017, S::EBiosRatio5),
    Ocmr<0x50>(0x03FF0018, S::EBiosRatio6), Ocmr<0x51>(0x03FF0019, S::EBiosRatio7),
    Ocmr<0x35>(0x03FF0050, S::GtBiosRatio),
    Ocmr<0x161>(0x03FF0090, S::Ocmr161), Ocmr<0x1B1>(0x03FF0020, S::DramVoltageRange),
    Ocmr<0x15C>(0x03FF0062, S::Ocmr15C), Ocmr<0x63>(0x03FF0063, S::Ocmr63), Ocmr<0x61>(0x03FF0064, S::Ocmr61),
    Ocmr<0x226>(0x03FF0065, S::Ocmr226), Ocmr<0x4BC>(0x03FF0066, S::Ocmr4BC), Ocmr<0x4BD>(0x03FF0067, S::Ocmr4BD),
    Ocmr<0x4BE>(0x03FF0068, S::Ocmr4BE), Ocmr<0x2E>(0x03FF0069, S::Ocmr2E), Ocmr<0x2D>(0x03FF006A, S::Ocmr2D),
    Ocmr<0x157>(0x03FF006B, S::Ocmr157), Ocmr<0x158>(0x03FF006C, S::Ocmr158),
    Ocmr<0x4A3, 2>(0x03FF006D, S::Ocmr4A3), Ocmr<0x4A5, 2>(0x03FF006E, S::Ocmr4A5),
    Ocmr<0x566>(0x03FF006F, S::Ocmr566), Ocmr<0x565>(0x03FF0070, S::Ocmr565),

    MakeEntry<C_OCMR_ITEM_BCLK, 4u, 1u>(Offer::Offered, Slot(S::BaseClock),
        {.id = 0x03010011, .name = "BCLK Frequency", .flags = ITEM_FLAG_BIT27, .defaultValue = 6000,
         .minimum = 0xFF009C40, .step = 10, .count = 49801}),
    MakeEntry<GT_RATIO_ITEM, &kGraphicsRatio>(Offer::Offered, Slot(S::GraphicsRatio),
        {.id = 0x03010060, .name = "CPU Graphics Frequency", .flags = ITEM_FLAG_BIT27, .minimum = 0x02000001,
         .step = 1, .count = 60}),
    MakeEntry<C_CORE_SELECT_ITEM, &kPCoreSelect>(Offer::Offered, Slot(S::PCoreSelect),
        {.id = 0x030600F0, .name = "Physical performance core select", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CORE_SELECT_ITEM, &kECoreSelect>(Offer::Offered, Slot(S::ECoreSelect),
        {.id = 0x030600F5, .name = "Physical efficient core select", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_TURBO_RATIO_ITEM, &kPDefaultRatioView>(Offer::Offered, Slot(S::PDefaultRatioView),
        {.id = 0x030600F9, .name = "Default Performance Core Ratio", .flags = ITEM_FLAG_READONLY, .minimum = 8,
         .step = 1, .count = 76}),
    MakeEntry<C_TURBO_RATIO_ITEM, &kPCoreRatio>(Offer::Offered, Slot(S::PCoreRatio),
        {.id = 0x03060013, .name = "Performance Core Ratio", .minimum = 8, .step = 1, .count = 76}),
    MakeEntry<C_TURBO_RATIO_ITEM, &kECoreRatio>(Offer::Offered, Slot(S::ECoreRatio),
        {.id = 0x03060015, .name = "Efficient Core Ratio", .minimum = 8, .step = 1, .count = 76}),
    MakeEntry<C_RING_RATIO_ITEM>(Offer::Offered, Slot(S::CacheRatio),
        {.id = 0x030600FD, .name = "CPU Cache Ratio", .minimum = 8, .step = 1, .count = 76}),
    MakeEntry<C_AVX_OFFSET_ITEM>(Offer::Offered, Slot(S::AvxOffset),
        {.id = 0x03060F0A, .name = "AVX Offset", .flags = ITEM_FLAG_BIT27, .step = 1, .count = 31}),
    MakeEntry<C_GROUP3_CPU_INTERNAL_VOLTAGE, &kCoreVoltage>(Offer::Offered, Slot(S::CoreVoltage),
        {.id = 0x030D0012, .name = "Global Core SVID Voltage", .flags = ITEM_FLAG_BIT27}),
    MakeEntry<C_GROUP3_CPU_INTERNAL_VOLTAGE, &kSystemAgentVoltage>(Offer::Offered, Slot(S::SystemAgentVoltage),
        {.id = 0x030D0022, .name = "CPU System Agent Voltage", .flags = ITEM_FLAG_BIT27}),
    MakeEntry<C_GROUP3_CPU_INTERNAL_VOLTAGE, &kL2Voltage>(Offer::Offered, Slot(S::L2Voltage),
        {.id = 0x030D0026, .name = "CPU L2 Voltage", .flags = ITEM_FLAG_BIT27}),
    MakeEntry<C_GROUP3_CPU_INTERNAL_VOLTAGE, &kCacheVoltage>(Offer::Offered, Slot(S::CacheVoltage),
        {.id = 0x030D0028, .name = "Cache SVID Voltage", .flags = ITEM_FLAG_BIT27}),

    MakeEntry<C_VRM_VOLTAGE_ITEM, 1u, 0x161u, &kCoreVrm>(Offer::Offered, Slot(S::CoreVrmVoltage),
        {.id = 0x03020027, .name = "Actual VRM Core Voltage", .flags = ITEM_FLAG_BIT27, .minimum = 0x0000EA60,
         .step = 500, .count = 221}),
    MakeEntry<C_MISC_VOLTAGE, 2u, 0x1A5u, &kMemoryControllerRail>(Offer::Offered, Slot(S::MemoryControllerVoltage),
        {.id = 0x0302001B, .name = "Memory Controller Voltage", .flags = ITEM_FLAG_BIT27, .defaultValue = 11,
         .minimum = 0xFE0188F8, .step = 1000, .count = 101}),
    MakeEntry<C_MPS2940_VOLTAGE, 2u, 0x191u, &kCpuInputRail>(Offer::Offered, Slot(S::CpuInputVoltage),
        {.id = 0x03020034, .name = "CPU Input Voltage", .flags = ITEM_FLAG_BIT27, .defaultValue = 30,
         .minimum = 0xFE0249F0, .step = 1000, .count = 61}),
    MakeEntry<C_MISC_VOLTAGE, 2u, 0x19Bu, &kCpuSmallRail18>(Offer::Offered, Slot(S::CpuSmallRail18Voltage),
        {.id = 0x03020035, .name = "CPU 1.8V Small Rail", .flags = ITEM_FLAG_BIT27, .defaultValue = 30,
         .minimum = 0xFE0249F0, .step = 1000, .count = 81}),
    MakeEntry<C_MISC_VOLTAGE, 2u, 0x19Du, &kPllTerminationRail>(Offer::Offered, Slot(S::PllTerminationVoltage),
        {.id = 0x03020036, .name = "PLL Termination Voltage", .flags = ITEM_FLAG_BIT27, .defaultValue = 25,
         .minimum = 0xFE013880, .step = 1000, .count = 101}),
    MakeEntry<C_MISC_VOLTAGE, 2u, 0x21Cu, &kPchCoreRail>(Offer::Offered, Slot(S::PchCoreVoltage),
        {.id = 0x03020037, .name = "PCH Core Voltage", .flags = ITEM_FLAG_BIT27, .defaultValue = 12,
         .minimum = 0xFE011170, .step = 1000, .count = 31}),
    MakeEntry<C_MISC_VOLTAGE, 2u, 0x21Au, &kPchPrimaryRail105>(Offer::Offered, Slot(S::PchPrimary105Voltage),
        {.id = 0x03020038, .name = "PCH 1.05V Primary Voltage", .flags = ITEM_FLAG_BIT27, .defaultValue = 25,
         .minimum = 0xFE013880, .step = 1000, .count = 81}),
    MakeEntry<C_PCH_GPIO_VOLTAGE_ITEM, 2u, 0x21Eu, &kPchPrimaryRail18>(Offer::Offered, Slot(S::PchPrimary18Voltage),
        {.id = 0x03020039, .name = "PCH 1.8V Primary Voltage", .flags = ITEM_FLAG_BIT27, .minimum = 0xFE02BF20,
         .step = 10000, .count = 4}),
    MakeEntry<C_VRM_VOLTAGE_ITEM, 1u, 0x173u, &kGraphicsVrm>(Offer::Offered, Slot(S::GraphicsVrmVoltage),
        {.id = 0x03020061, .name = "CPU Graphics Voltage", .flags = ITEM_FLAG_BIT27, .minimum = 0x0000EA60,
         .step = 500, .count = 221}),

    MakeEntry<C_PMIC_ITEM, &kSpdHubVldo>(Offer::Offered, Slot(S::SpdHubVldo),
        {.id = 0x030E0010, .name = "SPD HUB VLDO (1.8V)", .flags = ITEM_FLAG_BIT27, .minimum = 0x00029810,
         .step = 10000, .count = 4}),
    MakeEntry<C_PMIC_ITEM, &kSpdHubVddio>(Offer::Offered, Slot(S::SpdHubVddio),
        {.id = 0x030E0014, .name = "SPD HUB VDDIO (1.0V)", .flags = ITEM_FLAG_BIT27, .minimum = 0x00015F90,
         .step = 10000, .count = 4}),
    MakeEntry<C_PMIC_ITEM, &kDramVdd>(Offer::Offered, Slot(S::DramVdd),
        {.id = 0x030E0016, .name = "DRAM VDD Voltage", .flags = ITEM_FLAG_BIT27, .minimum = 0x00013880, .step = 500,
         .count = 128}),
    MakeEntry<C_PMIC_ITEM, &kDramVddq>(Offer::Offered, Slot(S::DramVddq),
        {.id = 0x030E0017, .name = "DRAM VDDQ Voltage", .flags = ITEM_FLAG_BIT27, .minimum = 0x00013880, .step = 500,
         .count = 128}),
    MakeEntry<C_PMIC_ITEM, &kDramVpp>(Offer::Offered, Slot(S::DramVpp),
        {.id = 0x030E0018, .name = "DRAM VPP Voltage", .flags = ITEM_FLAG_BIT27, .minimum = 0x000249F0, .step = 500,
         .count = 128}),
    MakeEntry<C_PMIC_ITEM, &kDramVddFrequency>(Offer::Offered, Slot(S::DramVddFrequency),
        {.id = 0x030E0020, .name = "DRAM VDD Switching Frequency", .flags = ITEM_FLAG_BIT27, .minimum = 0x000124F8,
         .step = 25000, .count = 4}),
    MakeEntry<C_PMIC_ITEM, &kDramVddqFrequency>(Offer::Offered, Slot(S::DramVddqFrequency),
        {.id = 0x030E0021, .name = "DRAM VDDQ Switching Frequency", .flags = ITEM_FLAG_BIT27, .minimum = 0x000124F8,
         .step = 25000, .count = 4}),
    MakeEntry<C_PMIC_ITEM, &kDramVppFrequency>(Offer::Offered, Slot(S::DramVppFrequency),
        {.id = 0x030E0023, .name = "DRAM VPP Switching Frequency", .flags = ITEM_FLAG_BIT27, .minimum = 0x000124F8,
         .step = 25000, .count = 4}),
    MakeEntry<C_PMIC_ITEM, &kDramCurrentCapability>(Offer::Offered, Slot(S::DramCurrentCapability),
        {.id = 0x030E0025, .name = "DRAM Current Capability", .flags = ITEM_FLAG_BIT27, .minimum = 0x000030D4,
         .step = 12500, .count = 63}),
    MakeEntry<C_PMIC_SELECT_ITEM, &kPmicPresence>(Offer::Offered, Slot(S::PmicPresence),
        {.id = 0x030E0019, .name = "does pmic exist", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_PMIC_SELECT_ITEM, &kPmicSelection>(Offer::Offered, Slot(S::PmicSelect),
        {.id = 0x030E001A, .name = "pmic select", .flags = ITEM_FLAG_HIDDEN}),
};
static_assert(g_slots.EachFilledOnceBy(kCpuTuningItems));
static_assert(OfferedRows(kCpuTuningItems) == kOfferedRows.cpuTuning);

}  // namespace

// Returns the cell's address, so a caller may look a slot up before its item exists, but must
// expect a null pointer in the cell until the chain has created it.
C_ITEM** CpuItemSlot(CpuSlot slot) {
    // A row's "no slot" (Count) is an empty slot, never one past the table.
    static C_ITEM* none = nullptr;
    // S::Count equals kCpuSlotCount and fails the test, and so does a run started from it, such as
    // CpuSlotAt(S::Count, 3). Those lookups share the one static cell, which has to stay null: an
    // item stored through the returned pointer would appear in every later "no slot" lookup.
    return static_cast<uint32_t>(slot) < kCpuSlotCount ? Slot(slot) : &none;
}

ItemChain CpuTuningChain() { return kCpuTuningItems; }

}  // namespace plugin
