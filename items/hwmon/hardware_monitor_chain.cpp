// Group 0x06 (hardware monitor): the item table, in creation order.
#include "items/fan/fan_header_rows.h"
#include "items/hwmon/hwm_items.h"
#include "items/chains.h"
#include "items/hwmon/hwm_sensor_table.h"

namespace plugin {
namespace {

enum class MonitorSlot : uint8_t {
    Header,
    CpuTemperature,
    CpuPackageTemperature,
    MotherboardTemperature,
    VrmTemperature,
    CpuFan,
    CpuOptFan,
    ChassisFan1,
    ChassisFan2,
    ChassisFan3,
    AioPump,
    ChassisFan4,
    CpuCoreVoltage,
    Rail12V,
    Rail5V,
    Rail3V3,
    MemoryControllerVoltage,
    SystemAgentVoltage,
    Count
};
using enum MonitorSlot;
constinit ItemSlots<MonitorSlot> g_slots;
C_ITEM** CpuFanSlot() { return g_slots[CpuFan]; }

// A reading's words: its minimum is its lower limit, and its count the steps from one limit to the other.
constexpr int32_t kReadingStep = 1;
constexpr ItemDescriptor Reading(ItemId id, const char* name, int32_t defaultValue, int32_t lowerLimit,
                                 int32_t upperLimit) {
    return {.id = id, .name = name, .flags = ITEM_FLAG_READONLY, .defaultValue = defaultValue,
            .minimum = static_cast<uint32_t>(lowerLimit), .step = kReadingStep,
            .count = (upperLimit - lowerLimit) / kReadingStep + 1, .lowerLimit = lowerLimit, .upperLimit = upperLimit};
}

constexpr int32_t kFanTopRpm = 7200;

// The header's tachometer, with the low limit kept in its setup record.
template <size_t Header>
constexpr ItemEntry Fan(C_ITEM** slot, int32_t lowerLimit) {
    constexpr const FanHeaderRow& h = kFanHeaderRows[Header];
    return MakeEntry<C_HWM_FAN_SPEED_ITEM, FanLowLimitOffset(h), h.presenceByte>(
        Offer::Offered, slot, Reading(h.speedId, h.name, 0, lowerLimit, kFanTopRpm));
}

// The header's second tachometer: FirstReading gives the slot of its first one, whose minimum
// already holds the shared low limit.
template <size_t Header, C_HWM_FAN_SPEED_ITEM::SlotSource FirstReading>
constexpr ItemEntry SecondFan(C_ITEM** slot, int32_t lowerLimit) {
    constexpr const FanHeaderRow& h = kFanHeaderRows[Header];
    static_assert(h.secondSpeedId != 0, "the header has one tachometer");
    return MakeEntry<C_HWM_FAN_SPEED_ITEM, FanLowLimitOffset(h), h.presenceByte, FirstReading>(
        Offer::Offered, slot, Reading(h.secondSpeedId, h.secondSpeedName, 0, lowerLimit, kFanTopRpm));
}

constexpr ItemEntry kMonitorItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Header],
                            {.id = 0x060600A0, .flags = ITEM_FLAG_HIDDEN, .defaultValue = 3}),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::FromBios>(Offer::Offered, g_slots[CpuTemperature],
                                                          Reading(0x06030012, "CPU", 750, 350, 1050)),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::Static>(Offer::Offered, g_slots[CpuPackageTemperature],
                                                        Reading(0x06030015, "CPU Package", 1500, 350, 1800)),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::Static>(Offer::Offered, g_slots[MotherboardTemperature],
                                                        Reading(0x06030020, "Motherboard", 600, 350, 900)),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::Static>(Offer::Offered, g_slots[VrmTemperature],
                                                        Reading(0x06030021, "VRM Thermistor", 1100, 0, 1400)),
    Fan<kCpuFanHeader>(g_slots[CpuFan], 200),
    SecondFan<kCpuFanHeader, &CpuFanSlot>(g_slots[CpuOptFan], 200),
    Fan<kSysFanHeader>(g_slots[ChassisFan1], 200),
    Fan<kAux1FanHeader>(g_slots[ChassisFan2], 200),
    Fan<kAux2FanHeader>(g_slots[ChassisFan3], 200),
    Fan<kAux3FanHeader>(g_slots[AioPump], 0),
    Fan<kAux4FanHeader>(g_slots[ChassisFan4], 0),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[CpuCoreVoltage],
                                  Reading(0x06020011, "CPU Core Voltage", 0, 0, 1700)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[Rail12V], Reading(0x06020080, "+12V", 0, 10800, 13200)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[Rail5V], Reading(0x06020081, "+5V", 0, 4500, 5500)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[Rail3V3], Reading(0x06020082, "+3.3V", 0, 2970, 3630)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[MemoryControllerVoltage],
                                  Reading(0x06020083, "Memory Controller Voltage", 0, 1000, 2000)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[SystemAgentVoltage],
                                  Reading(0x06020091, "CPU System Agent Voltage", 0, 700, 1800)),
};

// Every reading has its sensor's row. Fan speeds and voltages span exactly the
// sensor's range; a temperature starts at the sensor's low end, shows its high
// end by default and may read above it (the table keeps whole degrees, the
// readings tenths).
constexpr bool ReadingAgreesWithSensor(const ItemDescriptor& d) {
    if (!HasHwmSensor(d.id)) return false;
    const HwmSensor& s = HwmSensorTable[HwmSensorIndex(d.id)];
    const auto low = static_cast<int64_t>(s.low);
    const auto high = static_cast<int64_t>(s.high);
    const bool temperature = ((d.id >> 16) & 0xFF) == 0x03;  // the kind byte of a monitor id
    if (temperature)
        return d.lowerLimit == 10 * low && d.defaultValue == 10 * high && d.upperLimit >= 10 * high;
    return d.lowerLimit == low && d.upperLimit == high;
}
static_assert([] {
    for (const ItemEntry& e : kMonitorItems)
        if (e.descriptor.id != 0x060600A0 && !ReadingAgreesWithSensor(e.descriptor)) return false;
    return true;
}());
static_assert(g_slots.EachFilledOnceBy(kMonitorItems));
static_assert(OfferedRows(kMonitorItems) == kOfferedRows.hardwareMonitor);

}  // namespace

// The table has static storage, so a chain that refers to it stays valid after the call.
ItemChain HardwareMonitorChain() { return kMonitorItems; }

}  // namespace plugin
