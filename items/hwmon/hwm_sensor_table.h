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
    uint32_t itemId = kNoSensorItem;
    uint64_t low = 0;  // range of the reading in whole units; not read
    uint64_t high = 0;
    uint8_t aux = 0;
    uint8_t reg = 0;      // register in the monitor window
    uint64_t offset = 0;  // divider offset, mV
    uint64_t r1 = 0;
    uint64_t r2 = 0;
    uint8_t kind = kSensorKindWindow;
};
#pragma pack(pop)
static_assert(sizeof(HwmSensor) == 47);
static_assert(offsetof(HwmSensor, low) == 4 && offsetof(HwmSensor, aux) == 20 && offsetof(HwmSensor, reg) == 21 &&
              offsetof(HwmSensor, offset) == 22 && offsetof(HwmSensor, r1) == 30 && offsetof(HwmSensor, r2) == 38 &&
              offsetof(HwmSensor, kind) == 46);

namespace hwm_table_detail {
constexpr HwmSensor Unwired(uint8_t kind) { return {.kind = kind}; }
}  // namespace hwm_table_detail

inline constexpr std::array<HwmSensor, 33> HwmSensorTable = [] {
    using namespace hwm_table_detail;
    return std::array<HwmSensor, 33>{{
        // temperatures, °C
        {.itemId = 0x06030012, .low = 35, .high = 75, .reg = 0x71},
        {.itemId = 0x06030015, .low = 35, .high = 150, .reg = 0x52},
        {.itemId = 0x06030020, .low = 35, .high = 60, .reg = 0x10},
        {.itemId = 0x06030021, .low = 0, .high = 110, .reg = 0x12},
        // fan tachometers (high byte; the low byte follows), rpm
        {.itemId = 0x06040013, .low = 200, .high = 7200, .reg = 0x3C},
        {.itemId = 0x06040050, .low = 200, .high = 7200, .aux = 0x80, .reg = 0x3E},
        {.itemId = 0x06040051, .low = 200, .high = 7200, .reg = 0x3A},
        {.itemId = 0x06040059, .low = 200, .high = 7200, .reg = 0x40},
        {.itemId = 0x0604005D, .low = 200, .high = 7200, .reg = 0x42},
        {.itemId = 0x0604005E, .low = 0, .high = 7200, .reg = 0x44},
        {.itemId = 0x0604005F, .low = 0, .high = 7200, .reg = 0x46},
        // voltages, mV, with the divider in front of the pin
        {.itemId = 0x06020011, .low = 0, .high = 1700, .aux = 0x03, .reg = 0x00, .r1 = 100, .r2 = 909},
        {.itemId = 0x06020080, .low = 10800, .high = 13200, .aux = 0x03, .reg = 0x04, .r1 = 11000, .r2 = 1000},
        {.itemId = 0x06020081, .low = 4500, .high = 5500, .aux = 0x03, .reg = 0x01, .r1 = 12000, .r2 = 3000},
        {.itemId = 0x06020082, .low = 2970, .high = 3630, .aux = 0x03, .reg = 0x03},
        {.itemId = 0x06020083, .low = 1000, .high = 2000, .aux = 0x03, .reg = 0x0A},
        {.itemId = 0x06020091, .low = 700, .high = 1800, .reg = 0x0D, .r1 = 1, .r2 = 1},
        Unwired(5), Unwired(5), Unwired(5), Unwired(5),
        Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4),
        Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4), Unwired(4),
    }};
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

// The position of the first row serving the item, or the table's size. For
// checks at compile time, which cannot compare a table address with null
// under every build's options.
constexpr size_t HwmSensorIndex(uint32_t itemId) {
    size_t i = 0;
    while (i < HwmSensorTable.size() && HwmSensorTable[i].itemId != itemId) ++i;
    return i;
}
constexpr bool HasHwmSensor(uint32_t itemId) { return HwmSensorIndex(itemId) < HwmSensorTable.size(); }

// The first row serving the item, or null.
constexpr const HwmSensor* FindHwmSensor(uint32_t itemId) {
    for (const HwmSensor& s : HwmSensorTable)
        if (s.itemId == itemId) return &s;
    return nullptr;
}

}  // namespace plugin
