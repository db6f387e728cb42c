// The board's monitor readings as the firmware lists them: one packed row
// per sensor, naming the monitor window register it is read from and the
// divider in front of a voltage pin. Rows with the id 0xFFFFFFFF are sensors
// of other kinds that this board does not wire; no item matches them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace plugin {

inline constexpr uint8_t kSensorKindWindow = 1;  // byte register(s) of the monitor window
inline constexpr uint32_t kNoSensorItem = 0xFFFFFFFF;

#pragma pack(push, 1)
struct HwmSensor {
    uint32_t itemId;
    uint64_t low;   // range of the reading in whole units; not read
    uint64_t high;
    uint8_t aux;
    uint8_t reg;      // register in the monitor window
    uint64_t offset;  // divider offset, mV
    uint64_t r1;
    uint64_t r2;
    uint8_t kind;
};
#pragma pack(pop)
static_assert(sizeof(HwmSensor) == 47);
static_assert(offsetof(HwmSensor, low) == 4 && offsetof(HwmSensor, aux) == 20 && offsetof(HwmSensor, reg) == 21 &&
              offsetof(HwmSensor, offset) == 22 && offsetof(HwmSensor, r1) == 30 && offsetof(HwmSensor, r2) == 38 &&
              offsetof(HwmSensor, kind) == 46);

namespace hwm_table_detail {
constexpr HwmSensor Sensor(uint32_t id, uint64_t low, uint64_t high, uint8_t aux, uint8_t reg, uint64_t r1 = 0,
                           uint64_t r2 = 0) {
    return {id, low, high, aux, reg, 0, r1, r2, kSensorKindWindow};
}
constexpr HwmSensor Unwired(uint8_t kind) { return {kNoSensorItem, 0, 0, 0, 0, 0, 0, 0, kind}; }
}  // namespace hwm_table_detail

inline constexpr std::array<HwmSensor, 33> HwmSensorTable = [] {
    using namespace hwm_table_detail;
    return std::array<HwmSensor, 33>{
        // temperatures, °C
        Sensor(0x06030012, 35, 75, 0x00, 0x71), Sensor(0x06030015, 35, 150, 0x00, 0x52),
        Sensor(0x06030020, 35, 60, 0x00, 0x10), Sensor(0x06030021, 0, 110, 0x00, 0x12),
        // fan tachometers (high byte; the low byte follows), rpm
        Sensor(0x06040013, 200, 7200, 0x00, 0x3C), Sensor(0x06040050, 200, 7200, 0x80, 0x3E),
        Sensor(0x06040051, 200, 7200, 0x00, 0x3A), Sensor(0x06040059, 200, 7200, 0x00, 0x40),
        Sensor(0x0604005D, 200, 7200, 0x00, 0x42), Sensor(0x0604005E, 0, 7200, 0x00, 0x44),
        Sensor(0x0604005F, 0, 7200, 0x00, 0x46),
        // voltages, mV, with the divider in front of the pin
        Sensor(0x06020011, 0, 1700, 0x03, 0x00, 100, 909), Sensor(0x06020080, 10800, 13200, 0x03, 0x04, 11000, 1000),
        Sensor(0x06020081, 4500, 5500, 0x03, 0x01, 12000, 3000), Sensor(0x06020082, 2970, 3630, 0x03, 0x03),
        Sensor(0x06020083, 1000, 2000, 0x03, 0x0A), Sensor(0x06020091, 700, 1800, 0x00, 0x0D, 1, 1),
        Unwired(5), Unwired(5), Unwired(5), Unwired(5),
        Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4),
        Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4),
    };
}();

// Sensors an item reads are wired to the window; a divider has R2 whenever it has R1.
static_assert([] {
    for (const HwmSensor& s : HwmSensorTable) {
        if (s.itemId == kNoSensorItem) continue;
        if (s.kind != kSensorKindWindow || (s.r1 != 0 && s.r2 == 0)) return false;
        for (const HwmSensor& t : HwmSensorTable)
            if (&t < &s && t.itemId == s.itemId) return false;
    }
    return true;
}());

// The first row serving the item, or null.
constexpr const HwmSensor* FindHwmSensor(uint32_t itemId) {
    for (const HwmSensor& s : HwmSensorTable)
        if (s.itemId == itemId) return &s;
    return nullptr;
}

}  // namespace plugin
