// Group 0x04 (fan control): the item table, in creation order.
#include "items/fan/fan_items.h"
#include "plugin/chains.h"

namespace plugin {
namespace {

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
constinit ItemSlots<FanSlot> g_slots;

// The header's control byte: byte 0 of its 28-byte record.
template <uint32_t SetupRecord>
constexpr ItemEntry Control(C_ITEM** slot, ItemId id, const char* name) {
    return MakeEntry<C_FAN_CONTROL_SETUP_ITEM, 1u, 28 * SetupRecord>(Offer::Offered, slot,
                                                                    {.id = id, .name = name, .step = 1, .count = 2});
}

template <uint8_t FanNumber, uint8_t SetupRecord, uint8_t ReportedShift = 0>
constexpr ItemEntry DriveMode(C_ITEM** slot, ItemId id, const char* name) {
    return MakeEntry<C_FAN_AUTO_DETECT_ITEM, FanNumber, SetupRecord, ReportedShift>(
        Offer::Offered, slot, {.id = id, .name = name, .flags = ITEM_FLAG_BIT27});
}

template <uint8_t FanNumber, uint8_t LowSpeedBit, Aux1Extra Aux1 = Aux1Extra::No>
constexpr ItemEntry LowSpeed(C_ITEM** slot, ItemId id, const char* name) {
    return MakeEntry<C_FAN_EQ_MODE_ITEM, FanNumber, LowSpeedBit, Aux1>(
        Offer::Offered, slot, {.id = id, .name = name, .flags = ITEM_FLAG_BIT27});
}

template <class Item>
constexpr ItemEntry Switch(C_ITEM** slot, ItemId id, const char* name) {
    return MakeEntry<Item>(Offer::Offered, slot, {.id = id, .name = name, .flags = ITEM_FLAG_BIT27});
}

constexpr ItemEntry kFanItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Header],
                            {.id = 0x040600A0, .flags = ITEM_FLAG_HIDDEN, .defaultValue = 0x18}),
    Control<0>(g_slots[CpuFan], 0x04070010, "CPU Fan"),
    Control<1>(g_slots[SysFan], 0x04070070, "SYS Fan"),
    Control<2>(g_slots[Aux1Fan], 0x04070060, "AUX1 Fan"),
    Control<3>(g_slots[Aux2Fan], 0x04070050, "AUX2 Fan"),
    Control<4>(g_slots[Aux3Fan], 0x04070030, "AUX3 Fan"),
    Control<5>(g_slots[Aux4Fan], 0x04070040, "AUX4 Fan"),
    DriveMode<0, 0, 1>(g_slots[CpuDriveMode], 0x04060018, "CPU fan PWM-DC"),
    DriveMode<1, 1>(g_slots[SysDriveMode], 0x04070078, "SYS fan PWM-DC"),
    DriveMode<3, 2>(g_slots[Aux1DriveMode], 0x04070068, "AUX1 fan PWM-DC"),
    DriveMode<4, 3>(g_slots[Aux2DriveMode], 0x04070058, "AUX2 fan PWM-DC"),
    DriveMode<5, 4>(g_slots[Aux3DriveMode], 0x04070038, "AUX3 fan PWM-DC"),
    DriveMode<6, 5>(g_slots[Aux4DriveMode], 0x04070048, "AUX4 fan PWM-DC"),
    LowSpeed<0, 0x02>(g_slots[CpuLowSpeed], 0x040D001D, "CPU Fan Low Speed Control Switch"),
    LowSpeed<1, 0x01>(g_slots[SysLowSpeed], 0x040D007D, "SYS Fan Low Speed Control Switch"),
    LowSpeed<3, 0x08, Aux1Extra::Yes>(g_slots[Aux1LowSpeed], 0x040D006D, "AUX1 Fan Low Speed Control Switch"),
    LowSpeed<4, 0x10>(g_slots[Aux2LowSpeed], 0x040D005D, "AUX2 Fan Low Speed Control Switch"),
    LowSpeed<6, 0x40>(g_slots[Aux4LowSpeed], 0x040D004D, "AUX4 Fan Low Speed Control Switch"),
    Switch<C_FAN_SOURCE_ITEM>(g_slots[SoftwareTemperatures], 0x04060022, "SIO Fan Source"),
    Switch<C_FAN_MULTI_SOURCE_ITEM>(g_slots[MultiSource], 0x040D002B, "KELVO Multi Source Switch"),
    Switch<C_FAN_EXT_TEMP_ITEM>(g_slots[GpuTemperature], 0x0406002C, "GPU Temperature"),
    Switch<C_FAN_EXT_TEMP_ITEM>(g_slots[DramTemperature], 0x0406002D, "DRAM Temperature"),
};
static_assert(g_slots.EachFilledOnceBy(kFanItems));
static_assert(OfferedRows(kFanItems) == kOfferedRows.fanControl);

}  // namespace

ItemChain FanControlChain() { return kFanItems; }

}  // namespace plugin
