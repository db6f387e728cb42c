// Group 0x0E (VRM settings): the item table, in creation order. The
// constructors read hw::IGD_OR_OGD, which the graphics items of group 0x03
// leave, so this chain runs after that one.
#include "hw/smbus.h"
#include "items/vrm/vrm_codes.h"
#include "items/vrm/vrm_frequency_item.h"
#include "items/vrm/vrm_option_item.h"
#include "items/chains.h"

namespace plugin {
namespace {

using namespace vrm_codes;

enum class VrmSlot : uint8_t {
    Header, CpuLoadLine, CpuCurrent, CpuSwitching, CpuFixedFrequency, CpuDuty, CpuPhase,
    GraphicsLoadLine, GraphicsCurrent, GraphicsSwitching, GraphicsFixedFrequency, InputRailLoadLine,
    Count
};
constinit ItemSlots<VrmSlot> g_slots;
constexpr C_ITEM** Slot(VrmSlot s) { return g_slots[s]; }
using S = VrmSlot;

constexpr uint8_t kVr = hw::kSmbusVrController;
constexpr uint8_t kInputRail = hw::kSmbusInputRailRegulator;

// One register, the bits of `mask` holding the code.
constexpr VrmCodedField Masked(uint8_t device, uint8_t reg, uint8_t mask, std::span<const uint8_t> codes) {
    return {.device = device, .registers = {reg, 0}, .registerCount = 1, .mask = mask, .codes = codes};
}
// Two whole registers that must hold the same code.
constexpr VrmCodedField Pair(uint8_t device, uint8_t reg0, uint8_t reg1, std::span<const uint8_t> codes) {
    return {.device = device, .registers = {reg0, reg1}, .registerCount = 2, .mask = 0xFF, .codes = codes};
}

constexpr VrmOptionRow Coded(bool decrement, bool needsGraphics, VrmCodedField field, const char* getTrace = nullptr,
                             const char* setTrace = nullptr) {
    return {.decrement = decrement, .needsGraphics = needsGraphics, .access = VrmOptionAccess::CodedField,
            .field = field, .program = {}, .untouchedIndex = -1, .getTrace = getTrace, .setTrace = setTrace};
}
constexpr VrmOptionRow Switch(bool needsGraphics) {
    return {.decrement = false, .needsGraphics = needsGraphics, .access = VrmOptionAccess::None, .field = {},
            .program = {}, .untouchedIndex = -1, .getTrace = nullptr, .setTrace = nullptr};
}

// Duty: the low byte of w0..w2 into the low bits of 0x0F..0x11, and w3's two
// fields into 0x12, one after the other.
constexpr VrmWriteStep kDutySteps[] = {
    {.reg = 0x0F, .keep = 0x88, .source = 0, .sourceMask = 0xFF},
    {.reg = 0x10, .keep = 0x88, .source = 1, .sourceMask = 0xFF},
    {.reg = 0x11, .keep = 0x88, .source = 2, .sourceMask = 0xFF},
    {.reg = 0x12, .keep = 0x8F, .source = 3, .sourceMask = 0x70},
    {.reg = 0x12, .keep = 0xF8, .source = 3, .sourceMask = 0x07},
};
// Phase: the two enable bits in the output mode registers, the phase
// configuration 0x01..0x06, and the switching frequency 0x0B, 0x0C.
constexpr VrmWriteStep kPhaseSteps[] = {
    {.reg = 0x1D, .keep = 0xDF, .source = 0, .sourceMask = 0xFF},
    {.reg = 0x1E, .keep = 0xEF, .source = 1, .sourceMask = 0xFF},
    {.reg = 0x01, .keep = 0, .source = 2, .sourceMask = 0xFF},
    {.reg = 0x02, .keep = 0, .source = 3, .sourceMask = 0xFF},
    {.reg = 0x03, .keep = 0, .source = 4, .sourceMask = 0xFF},
    {.reg = 0x04, .keep = 0, .source = 5, .sourceMask = 0xFF},
    {.reg = 0x05, .keep = 0x8F, .source = 6, .sourceMask = 0xFF},
    {.reg = 0x06, .keep = 0, .source = 7, .sourceMask = 0xFF},
    {.reg = 0x0B, .keep = 0, .source = 8, .sourceMask = 0xFF},
    {.reg = 0x0C, .keep = 0, .source = 9, .sourceMask = 0xFF},
};
constexpr uint8_t kPhaseUntouchedIndex = 3;  // remembered, the regulator left as it is

constexpr VrmOptionRow kCpuLoadLineRow = Coded(true, false, Pair(kVr, 0x0D, 0x0E, kCpuLoadLine));
constexpr VrmOptionRow kCpuCurrentRow = Coded(true, false, Masked(kVr, 0x19, 0xFF, kCpuCurrentCapability));
constexpr VrmOptionRow kCpuSwitchingRow = Switch(false);
constexpr VrmOptionRow kCpuDutyRow = {
    .decrement = false, .needsGraphics = false, .access = VrmOptionAccess::Program, .field = {},
    .program = {.device = kVr, .steps = kDutySteps, .rows = &kPowerDuty[0][0], .rowWidth = kDutyWords, .rowCount = 2},
    .untouchedIndex = -1, .getTrace = nullptr, .setTrace = nullptr};
constexpr VrmOptionRow kCpuPhaseRow = {
    .decrement = true, .needsGraphics = false, .access = VrmOptionAccess::Program, .field = {},
    .program = {.device = kVr, .steps = kPhaseSteps, .rows = &kPowerPhase[0][0], .rowWidth = kPhaseBytes,
                .rowCount = 2},
    .untouchedIndex = kPhaseUntouchedIndex, .getTrace = nullptr, .setTrace = nullptr};
constexpr VrmOptionRow kGraphicsLoadLineRow = Coded(true, true, Masked(kVr, 0x2E, 0xFF, kGraphicsLoadLine));
constexpr VrmOptionRow kGraphicsCurrentRow = Coded(true, true, Masked(kVr, 0x37, 0xF0, kGraphicsCurrentCapability));
constexpr VrmOptionRow kGraphicsSwitchingRow = Switch(true);
constexpr VrmOptionRow kInputRailLoadLineRow =
    Coded(true, false, Masked(kInputRail, 0x1B, 0x0F, kInputRailLoadLine),
          "MPS2940 VCCIN loadline GetItem value 0x%x  \n", "MPS2940 VCCIN loadline SetItem index 0x%x bData=%x \n");
constexpr VrmFrequencyRow kCpuFixedFrequencyRow{.needsGraphics = false,
                                                .field = Pair(kVr, 0x0B, 0x0C, kFixedCpuFrequency)};
constexpr VrmFrequencyRow kGraphicsFixedFrequencyRow{.needsGraphics = true,
                                                     .field = Masked(kVr, 0x2D, 0xFF, kFixedGraphicsFrequency)};

// Row is a template argument, so it must point to an object with static storage, as the
// namespace-scope rows above are. N comes from the label array itself, so the number of labels
// cannot drift from the list.
template <uint32_t Offset, const VrmOptionRow* Row, size_t N>
constexpr ItemEntry Option(S slot, ItemDescriptor d, const char* const (&labels)[N]) {
    return MakeEntry<C_VRM_OPTION_ITEM, 1u, Offset, Row>(Offer::Offered, Slot(slot), d, labels);
}
// For options without labels; the descriptor has to give step and count itself.
template <uint32_t Offset, const VrmOptionRow* Row>
constexpr ItemEntry Option(S slot, ItemDescriptor d) {
    return MakeEntry<C_VRM_OPTION_ITEM, 1u, Offset, Row>(Offer::Offered, Slot(slot), d);
}
// These fields are two bytes wide: the one at 0x56A also takes up 0x56B, so no other row may start
// there.
template <uint32_t Offset, const VrmFrequencyRow* Row>
constexpr ItemEntry Frequency(S slot, ItemDescriptor d) {
    return MakeEntry<C_VRM_FREQUENCY_ITEM, 2u, Offset, Row>(Offer::Offered, Slot(slot), d);
}

constexpr ItemEntry kVrmItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, Slot(S::Header),
                            {.id = 0x0E0600A0, .flags = ITEM_FLAG_HIDDEN, .defaultValue = 3}),
    Option<0x566, &kCpuLoadLineRow>(S::CpuLoadLine, {.id = 0x0E080020, .name = "CPU Load-line Calibration"}, kLevels7),
    Option<0x567, &kCpuCurrentRow>(S::CpuCurrent, {.id = 0x0E080021, .name = "CPU Current Capability"},
                                   kCpuCurrentLabels),
    Option<0x569, &kCpuSwitchingRow>(S::CpuSwitching,
                                     {.id = 0x0E070022, .name = "CPU VRM Switching Frequency", .step = 1, .count = 2}),
    Frequency<0x56A, &kCpuFixedFrequencyRow>(S::CpuFixedFrequency,
        {.id = 0x0E010025, .name = "Fixed CPU VRM Switching Frequency", .defaultValue = 30, .minimum = 25, .step = 5,
         .count = 6}),
    Option<0x56E, &kCpuDutyRow>(S::CpuDuty, {.id = 0x0E080024, .name = "CPU Power Duty Control"}, kDutyLabels),
    Option<0x56F, &kCpuPhaseRow>(S::CpuPhase, {.id = 0x0E080026, .name = "CPU Power Phase Control"}, kPhaseLabels),
    Option<0x573, &kGraphicsLoadLineRow>(S::GraphicsLoadLine,
                                         {.id = 0x0E08002A, .name = "CPU Graphics Load-line Calibration"}, kLevels7),
    Option<0x574, &kGraphicsCurrentRow>(S::GraphicsCurrent,
                                        {.id = 0x0E08002B, .name = "CPU Graphics Current Capability"},
                                        kGraphicsCurrentLabels),
    Option<0x575, &kGraphicsSwitchingRow>(S::GraphicsSwitching,
        {.id = 0x0E070072, .name = "CPU Graphics VRM Switching Frequency", .step = 1, .count = 2}),
    Frequency<0x576, &kGraphicsFixedFrequencyRow>(S::GraphicsFixedFrequency,
        {.id = 0x0E010075, .name = "Fixed CPU Graphics Switching Frequency", .defaultValue = 30, .minimum = 25,
         .step = 5, .count = 6}),
    Option<0x582, &kInputRailLoadLineRow>(S::InputRailLoadLine,
                                          {.id = 0x0E08002C, .name = "CPU Input Voltage Load-Line Calibration"},
                                          kLevels3),
};
static_assert(g_slots.EachFilledOnceBy(kVrmItems));
static_assert(OfferedRows(kVrmItems) == kOfferedRows.vrm);
static_assert(std::size(kPowerDuty) == 2 && std::size(kPowerPhase) == 2);
static_assert(std::size(kCpuLoadLine) == 8 && std::size(kFixedCpuFrequency) == 6 &&
              std::size(kFixedGraphicsFrequency) == 6);

}  // namespace

ItemChain VrmChain() { return kVrmItems; }

}  // namespace plugin
