// Group 0x04 (fan control): the item table, in creation order.
#include "items/fan/fan_header_rows.h"
#include "items/fan/fan_items.h"
#include "items/chains.h"

namespace plugin {
namespace {

// One slot per item of kFanItems. Count stays last so that its value is the number of slots. There
// is no Aux3LowSpeed because the pump header has no low-speed switch.
enum class FanSlot : uint8_t {
    Header,
    CpuFan,
    SysFan,
    Aux1Fan,
    Aux2Fan,
    Aux3Fan,
    Aux4Fan,
    CpuDriveMode,
    SysDriveMode,
    Aux1DriveMode,
    Aux2DriveMode,
    Aux3DriveMode,
    Aux4DriveMode,
    CpuLowSpeed,
    SysLowSpeed,
    Aux1LowSpeed,
    Aux2LowSpeed,
    Aux4LowSpeed,
    SoftwareTemperatures,
    MultiSource,
    GpuTemperature,
    DramTemperature,
    Count
};
using enum FanSlot;
// Initialised at compile time, so the slots do not depend on the order in which other globals are
// constructed.
constinit ItemSlots<FanSlot> g_slots;

// The header's control setting, in its setup record.
template <size_t Header>
constexpr ItemEntry Control(C_ITEM** slot) {
    // The header index is a template parameter so that the row is a constant and its fields can
    // serve as template arguments.
    constexpr const FanHeaderRow& h = kFanHeaderRows[Header];
    // The offset selects the control byte of the header's record: AUX1 has record 2, so 28 * 2 + 0
    // = 56.
    return MakeEntry<C_FAN_CONTROL_SETUP_ITEM, 1u, FanControlOffset(h)>(
        Offer::Offered, slot, {.id = h.controlId, .name = h.controlName, .step = 1, .count = 2});
}

template <size_t Header>
constexpr ItemEntry DriveMode(C_ITEM** slot) {
    constexpr const FanHeaderRow& h = kFanHeaderRows[Header];
    // Both indexes are needed because they differ: the detected mode is found by fan number, the
    // control setting by setup record. For AUX1 these are 3 and 2.
    return MakeEntry<C_FAN_AUTO_DETECT_ITEM, h.fanNumber, h.setupRecord, h.reportedModeShift>(
        Offer::Offered, slot, {.id = h.driveModeId, .name = h.driveModeName, .flags = ITEM_FLAG_BIT27});
}

template <size_t Header>
constexpr ItemEntry LowSpeed(C_ITEM** slot) {
    constexpr const FanHeaderRow& h = kFanHeaderRows[Header];
    // Instantiating this for the pump header stops the build, since an item with bit 0 would
    // change nothing in the low-speed register.
    static_assert(h.lowSpeedBit != 0, "the header has no low-speed switch");
    return MakeEntry<C_FAN_EQ_MODE_ITEM, h.fanNumber, h.lowSpeedBit, h.lowSpeedAux1Extra>(
        Offer::Offered, slot, {.id = h.lowSpeedId, .name = h.lowSpeedName, .flags = ITEM_FLAG_BIT27});
}

// For items not tied to one header at compile time. The two source switches take the header's
// table row from the caller's data block instead.
template <class Item>
constexpr ItemEntry Switch(C_ITEM** slot, ItemId id, const char* name) {
    return MakeEntry<Item>(Offer::Offered, slot, {.id = id, .name = name, .flags = ITEM_FLAG_BIT27});
}

// The GPU and DRAM entries use the same ids that FanSourceCode looks up, so an item's id also
// names it as a temperature source.
constexpr ItemEntry kFanItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Header],
                            {.id = 0x040600A0, .flags = ITEM_FLAG_HIDDEN, .defaultValue = 0x18}),
    Control<kCpuFanHeader>(g_slots[CpuFan]),
    Control<kSysFanHeader>(g_slots[SysFan]),
    Control<kAux1FanHeader>(g_slots[Aux1Fan]),
    Control<kAux2FanHeader>(g_slots[Aux2Fan]),
    Control<kAux3FanHeader>(g_slots[Aux3Fan]),
    Control<kAux4FanHeader>(g_slots[Aux4Fan]),
    DriveMode<kCpuFanHeader>(g_slots[CpuDriveMode]),
    DriveMode<kSysFanHeader>(g_slots[SysDriveMode]),
    DriveMode<kAux1FanHeader>(g_slots[Aux1DriveMode]),
    DriveMode<kAux2FanHeader>(g_slots[Aux2DriveMode]),
    DriveMode<kAux3FanHeader>(g_slots[Aux3DriveMode]),
    DriveMode<kAux4FanHeader>(g_slots[Aux4DriveMode]),
    LowSpeed<kCpuFanHeader>(g_slots[CpuLowSpeed]),
    LowSpeed<kSysFanHeader>(g_slots[SysLowSpeed]),
    LowSpeed<kAux1FanHeader>(g_slots[Aux1LowSpeed]),
    LowSpeed<kAux2FanHeader>(g_slots[Aux2LowSpeed]),
    LowSpeed<kAux4FanHeader>(g_slots[Aux4LowSpeed]),
    Switch<C_FAN_SOURCE_ITEM>(g_slots[SoftwareTemperatures], 0x04060022, "SIO Fan Source"),
    Switch<C_FAN_MULTI_SOURCE_ITEM>(g_slots[MultiSource], 0x040D002B, "KELVO Multi Source Switch"),
    Switch<C_FAN_EXT_TEMP_ITEM>(g_slots[GpuTemperature], kTempSourceGpu, "GPU Temperature"),
    Switch<C_FAN_EXT_TEMP_ITEM>(g_slots[DramTemperature], kTempSourceDram, "DRAM Temperature"),
};
static_assert(g_slots.EachFilledOnceBy(kFanItems));
// The number of offered rows is also recorded in kOfferedRows, so a change here has to be made
// there too.
static_assert(OfferedRows(kFanItems) == kOfferedRows.fanControl);

}  // namespace

ItemChain FanControlChain() { return kFanItems; }

}  // namespace plugin
