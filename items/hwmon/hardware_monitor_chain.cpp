// Group 0x06 (hardware monitor): the item table, in creation order.
#include "items/hwmon/hwm_items.h"
#include "plugin/chains.h"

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

constexpr ItemDescriptor Reading(ItemId id, const char* name, int32_t defaultValue, uint32_t minimum, int32_t count,
                                 int32_t lowerLimit, int32_t upperLimit) {
    return {.id = id, .name = name, .flags = ITEM_FLAG_READONLY, .defaultValue = defaultValue, .minimum = minimum,
            .step = 1, .count = count, .lowerLimit = lowerLimit, .upperLimit = upperLimit};
}

// A fan's speed low-limit byte: byte 7 of its header's record in "QuorKelvoSetupData".
constexpr uint32_t LowLimitOf(uint32_t setupRecord) { return 28 * setupRecord + 7; }

// SameHeader: the slot of the reading created before on the same header (it shares the low-limit byte).
template <uint32_t SetupRecord, uint32_t PresenceByte = kNoPresenceByte,
          C_HWM_FAN_SPEED_ITEM::SlotSource SameHeader = nullptr>
constexpr ItemEntry Fan(C_ITEM** slot, ItemId id, const char* name, uint32_t minimum, int32_t count,
                        int32_t lowerLimit) {
    return MakeEntry<C_HWM_FAN_SPEED_ITEM, LowLimitOf(SetupRecord), PresenceByte, SameHeader>(
        Offer::Offered, slot, Reading(id, name, 0, minimum, count, lowerLimit, 7200));
}

constexpr ItemEntry kMonitorItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Header],
                            {.id = 0x060600A0, .flags = ITEM_FLAG_HIDDEN, .defaultValue = 3}),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::FromBios>(Offer::Offered, g_slots[CpuTemperature],
                                                          Reading(0x06030012, "CPU", 750, 350, 701, 350, 1050)),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::Static>(
        Offer::Offered, g_slots[CpuPackageTemperature], Reading(0x06030015, "CPU Package", 1500, 350, 1451, 350, 1800)),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::Static>(
        Offer::Offered, g_slots[MotherboardTemperature], Reading(0x06030020, "Motherboard", 600, 350, 551, 350, 900)),
    MakeEntry<C_HWM_TEMPERATURE_ITEM, CpuLimit::Static>(
        Offer::Offered, g_slots[VrmTemperature], Reading(0x06030021, "VRM Thermistor", 1100, 0, 1401, 0, 1400)),
    Fan<0>(g_slots[CpuFan], 0x06040013, "CPU Fan", 200, 7001, 200),
    Fan<0, kNoPresenceByte, &CpuFanSlot>(g_slots[CpuOptFan], 0x06040050, "CPU OPT Fan", 200, 7001, 200),
    Fan<1, 14>(g_slots[ChassisFan1], 0x06040051, "Chassis Fan 1", 200, 7001, 200),
    Fan<2, 22>(g_slots[ChassisFan2], 0x06040059, "Chassis Fan 2", 200, 7001, 200),
    Fan<3>(g_slots[ChassisFan3], 0x0604005D, "Chassis Fan 3", 200, 7001, 200),
    Fan<4>(g_slots[AioPump], 0x0604005E, "AIO Pump", 0, 7201, 0),
    Fan<5>(g_slots[ChassisFan4], 0x0604005F, "Chassis Fan 4", 0, 7201, 0),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[CpuCoreVoltage],
                                  Reading(0x06020011, "CPU Core Voltage", 0, 0, 1701, 0, 1700)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[Rail12V],
                                  Reading(0x06020080, "+12V", 0, 10800, 2401, 10800, 13200)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[Rail5V],
                                  Reading(0x06020081, "+5V", 0, 4500, 1001, 4500, 5500)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[Rail3V3],
                                  Reading(0x06020082, "+3.3V", 0, 2970, 661, 2970, 3630)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[MemoryControllerVoltage],
                                  Reading(0x06020083, "Memory Controller Voltage", 0, 1000, 1001, 1000, 2000)),
    MakeEntry<C_HWM_VOLTAGE_ITEM>(Offer::Offered, g_slots[SystemAgentVoltage],
                                  Reading(0x06020091, "CPU System Agent Voltage", 0, 700, 1101, 700, 1800)),
};
static_assert(g_slots.EachFilledOnceBy(kMonitorItems));
static_assert(OfferedRows(kMonitorItems) == kOfferedRows.hardwareMonitor);

}  // namespace

ItemChain HardwareMonitorChain() { return kMonitorItems; }

}  // namespace plugin
