// The six fan headers of the board and the fan controllers behind them, as
// the firmware keeps them: one packed 160-byte row per header. The plug-in
// reads the bank, the fan number and the three drive-mode pins; the rest of
// a row (names, curves, settings of the BIOS's own) is carried as it stands.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace plugin {

// The kind decides which pin number of a FanGpioRef is used: chipsetPad for kFanPinChipsetPad,
// superIoPin for kFanPinSuperIo.
inline constexpr uint8_t kFanPinChipsetPad = 0;
inline constexpr uint8_t kFanPinSuperIo = 2;

#pragma pack(push, 1)
// Packing puts chipsetPad at offset 1, so it is misaligned for a uint32_t: read it by value and do
// not bind a pointer or reference to it.
struct FanGpioRef {
    uint8_t kind;          // kFanPinChipsetPad or kFanPinSuperIo
    uint32_t chipsetPad;   // a chipset pad number (hw/pch_gpio.h)
    uint8_t superIoPin;    // a Super I/O pin number (hw/sio_gpio.h)
    uint8_t reserved[4];
    // The fan items look at this only in modeSensePin, where 0 turns the low-speed items off for
    // the header.
    uint8_t flag;
};

struct FanCurvePoint {
    uint8_t celsius;
    uint8_t dutyPercent;
    // Lets the table check compare whole curves with the comparison operators of std::array.
    friend constexpr bool operator==(const FanCurvePoint&, const FanCurvePoint&) = default;
};
using FanCurve = std::array<FanCurvePoint, 4>;

// The sizes add up to the fixed row: 42 bytes up to the pins, 3 * 11 for the pins, 14 settings, 8
// * 4 * 2 for the curves and 7 at the end make 160.
struct FanHeader {
    uint8_t marker;  // 0x68
    uint8_t zero0;
    uint8_t rowIndex;
    // Holds at most 29 characters, because the last byte has to stay the terminator.
    char name[30];
    uint8_t setting0;
    uint8_t bank;       // controller bank; 0: a row the mode items skip
    uint8_t fanNumber;  // also the byte of the header in "QuorFanSetupFeatures"
    uint8_t zero1[4];
    uint8_t setting1;
    uint8_t zero2;
    FanGpioRef modePin1;      // selects the drive mode
    FanGpioRef modeSensePin;  // reports the drive mode; its flag enables the low-speed items
    FanGpioRef modePin2;      // selects the drive mode; its kind gates the low-speed switch
    uint8_t settings2[14];
    std::array<FanCurve, 8> curves;
    uint8_t settings3[7];
};
#pragma pack(pop)

// These assertions pin the packed layout, so inserting, resizing or reordering a field stops the
// build instead of silently shifting what follows.
static_assert(sizeof(FanGpioRef) == 11);
static_assert(offsetof(FanGpioRef, chipsetPad) == 1 && offsetof(FanGpioRef, superIoPin) == 5 &&
              offsetof(FanGpioRef, flag) == 10);
static_assert(sizeof(FanHeader) == 160);
static_assert(offsetof(FanHeader, name) == 3 && offsetof(FanHeader, bank) == 34 &&
              offsetof(FanHeader, fanNumber) == 35 && offsetof(FanHeader, modePin1) == 42 &&
              offsetof(FanHeader, modeSensePin) == 53 && offsetof(FanHeader, modePin2) == 64 &&
              offsetof(FanHeader, settings2) == 75 && offsetof(FanHeader, curves) == 89 &&
              offsetof(FanHeader, settings3) == 153);

namespace fan_table_detail {

constexpr FanGpioRef SuperIoPin(uint8_t pin, uint8_t flag) {
    return {.kind = kFanPinSuperIo, .chipsetPad = 0, .superIoPin = pin, .reserved = {}, .flag = flag};
}
// The low byte of the pad number is repeated in superIoPin, so pad 0x08050010 also carries 0x10.
// The kind still makes readers use the pad, and FanHeaderTableIsConsistent insists on the copy.
constexpr FanGpioRef SensePad(uint32_t pad, uint8_t flag) {
    return {.kind = kFanPinChipsetPad, .chipsetPad = pad, .superIoPin = static_cast<uint8_t>(pad & 0xFF),
            .reserved = {}, .flag = flag};
}

// Four pairs of temperature and duty, listed by rising temperature. Curve(20, 60, 45, 70, 60, 85,
// 70, 100) starts at 60 % for 20 degrees and reaches 100 % at 70.
constexpr FanCurve Curve(uint8_t t0, uint8_t d0, uint8_t t1, uint8_t d1, uint8_t t2, uint8_t d2, uint8_t t3,
                         uint8_t d3) {
    return {{{t0, d0}, {t1, d1}, {t2, d2}, {t3, d3}}};
}

// Entries 6 and 7 repeat entries 0 and 1. The table check enforces this for entry 6 only, so a
// change to entry 1 must be copied to entry 7 by hand.
inline constexpr std::array<FanCurve, 8> kFanCurves = {
    Curve(20, 60, 45, 70, 60, 85, 70, 100), Curve(20, 20, 45, 40, 65, 70, 70, 100),
    Curve(30, 60, 50, 70, 65, 85, 75, 100), Curve(30, 20, 50, 40, 70, 70, 75, 100),
    Curve(20, 70, 40, 80, 50, 90, 60, 100), Curve(20, 30, 40, 45, 55, 70, 60, 100),
    Curve(20, 60, 45, 70, 60, 85, 70, 100), Curve(20, 20, 45, 40, 65, 70, 70, 100),
};
// The two curves of each pair are equal here, and no point goes below 80 % duty.
inline constexpr std::array<FanCurve, 8> kPumpCurves = {
    Curve(20, 80, 50, 85, 60, 90, 70, 100), Curve(20, 80, 50, 85, 60, 90, 70, 100),
    Curve(30, 80, 55, 85, 65, 90, 75, 100), Curve(30, 80, 55, 85, 65, 90, 75, 100),
    Curve(20, 85, 40, 90, 50, 95, 60, 100), Curve(20, 85, 40, 90, 50, 95, 60, 100),
    Curve(20, 80, 50, 85, 60, 90, 70, 100), Curve(20, 80, 50, 85, 60, 90, 70, 100),
};

// What differs from row to row; Row fills in the rest. The pump flag switches the settings, the
// curves and the tail together.
struct RowFacts {
    uint8_t row;
    const char* name;
    uint8_t setting0, bank, fanNumber, setting1;
    FanGpioRef pin1, sense, pin2;
    bool pump;
};

constexpr FanHeader Row(const RowFacts& f) {
    // Value initialisation zeroes the whole row, which supplies the zero fields and the terminator
    // after the name.
    FanHeader h{};
    h.marker = 0x68;
    h.rowIndex = f.row;
    // A name of 30 characters or more would fill the array and leave no terminator;
    // FanHeaderTableIsConsistent then fails and the build stops.
    for (size_t i = 0; f.name[i] != '\0' && i < sizeof h.name; ++i) h.name[i] = f.name[i];
    h.setting0 = f.setting0;
    h.bank = f.bank;
    h.fanNumber = f.fanNumber;
    h.setting1 = f.setting1;
    h.modePin1 = f.pin1;
    h.modeSensePin = f.sense;
    h.modePin2 = f.pin2;
    constexpr uint8_t kCpuSettings[14] = {0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x1F, 0x00};
    constexpr uint8_t kChassisSettings[14] = {0x00, 0x1F, 0, 0, 0, 0, 0, 0x01, 0, 0x01, 0, 0, 0x1F, 0x00};
    constexpr uint8_t kPumpSettings[14] = {0x00, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x1F, 0x04};
    // The pump flag is tested first; otherwise row 0 gets the CPU settings and the remaining rows
    // the chassis ones.
    const uint8_t* settings = f.pump ? kPumpSettings : f.row == 0 ? kCpuSettings : kChassisSettings;
    for (size_t i = 0; i < 14; ++i) h.settings2[i] = settings[i];
    h.curves = f.pump ? kPumpCurves : kFanCurves;
    constexpr uint8_t kFanTail[7] = {0xC8, 0x00, 0x01, 0x01, 0x00, 0x01, 0x01};
    constexpr uint8_t kPumpTail[7] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01};
    for (size_t i = 0; i < 7; ++i) h.settings3[i] = f.pump ? kPumpTail[i] : kFanTail[i];
    return h;
}

}  // namespace fan_table_detail

inline constexpr size_t kFanHeaderCount = 6;

// A position in this array is the row number callers pass to SetFanTempSources. It is not the
// setup record number: the pump is row 5 but record 4, and Chassis Fan 4 is row 4 but record 5.
inline constexpr std::array<FanHeader, kFanHeaderCount> FanHeaderTable = [] {
    using namespace fan_table_detail;
    return std::array<FanHeader, kFanHeaderCount>{
        Row({.row = 0, .name = "CPU Fan", .setting0 = 0x00, .bank = 0x02, .fanNumber = 0, .setting1 = 0x00,
             .pin1 = SuperIoPin(71, 1), .sense = SensePad(0x08050010, 2), .pin2 = SuperIoPin(3, 0), .pump = false}),
        Row({.row = 1, .name = "Chassis Fan 1", .setting0 = 0x03, .bank = 0x01, .fanNumber = 1, .setting1 = 0x01,
             .pin1 = SuperIoPin(50, 1), .sense = SensePad(0x080B000D, 2), .pin2 = SuperIoPin(52, 1), .pump = false}),
        Row({.row = 2, .name = "Chassis Fan 2", .setting0 = 0x08, .bank = 0x08, .fanNumber = 3, .setting1 = 0x01,
             .pin1 = SuperIoPin(26, 1), .sense = SensePad(0x08070011, 2), .pin2 = SuperIoPin(27, 1), .pump = false}),
        Row({.row = 3, .name = "Chassis Fan 3", .setting0 = 0x0D, .bank = 0x09, .fanNumber = 4, .setting1 = 0x01,
             .pin1 = SuperIoPin(44, 1), .sense = SensePad(0x080B0009, 2), .pin2 = SuperIoPin(45, 1), .pump = false}),
        Row({.row = 4, .name = "Chassis Fan 4", .setting0 = 0x12, .bank = 0x0B, .fanNumber = 6, .setting1 = 0x01,
             .pin1 = SuperIoPin(35, 1), .sense = SensePad(0x08010008, 2), .pin2 = SuperIoPin(36, 1), .pump = false}),
        Row({.row = 5, .name = "AIO Pump", .setting0 = 0x1B, .bank = 0x0A, .fanNumber = 5, .setting1 = 0x04,
             .pin1 = SuperIoPin(34, 1), .sense = SensePad(0x08050015, 0),
             .pin2 = {.kind = kFanPinChipsetPad, .chipsetPad = 0, .superIoPin = 0, .reserved = {}, .flag = 1},
             .pump = true}),
    };
}();

// Checks over the table that the layout alone cannot make.
constexpr bool FanHeaderTableIsConsistent() {
    for (size_t r = 0; r < FanHeaderTable.size(); ++r) {
        const FanHeader& h = FanHeaderTable[r];
        if (h.marker != 0x68 || h.rowIndex != r || h.name[sizeof h.name - 1] != '\0') return false;
        // Holds for pins built by SensePad. A Super I/O pin has pad number 0 and would pass only
        // as pin 0, so a sense pin is expected to be a chipset pad.
        if (h.modeSensePin.superIoPin != (h.modeSensePin.chipsetPad & 0xFF)) return false;
        // The mode-select pins are driven only through their Super I/O numbers, so neither may
        // name a chipset pad.
        if (h.modePin1.chipsetPad != 0 || h.modePin2.chipsetPad != 0) return false;
        if (h.curves[6] != h.curves[0]) return false;
        // Comparing with the earlier rows covers each pair once. Unique fan numbers matter because
        // the mode items take the first row that matches.
        for (size_t o = 0; o < r; ++o)
            if (FanHeaderTable[o].fanNumber == h.fanNumber || FanHeaderTable[o].bank == h.bank) return false;
    }
    return true;
}
static_assert(FanHeaderTableIsConsistent());
static_assert(FanHeaderTable[0].bank == 0x02 && FanHeaderTable[4].bank == 0x0B && FanHeaderTable[5].fanNumber == 5);

}  // namespace plugin
