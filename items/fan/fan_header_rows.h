// One row per fan header of the board: what the fan control and hardware
// monitor chains build their items from. Rows are in the order the chains
// create their items, which is the order of the setup records.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "items/fan/fan_channels.h"
#include "items/fan/fan_header_table.h"
#include "items/fan/fan_items.h"
#include "items/hwmon/hwm_items.h"
#include "items/hwmon/hwm_sensor_table.h"

namespace plugin {

struct FanHeaderRow {
    const char* name;         // the header's name in FanHeaderTable, also its speed reading's
    uint8_t headerRow;        // its row in FanHeaderTable
    uint8_t fanNumber;        // its byte in "QuorFanSetupFeatures"
    uint8_t setupRecord;      // its record in "QuorKelvoSetupData"
    uint32_t presenceByte;    // its byte in "QuorHwmDeviceStatus", or kNoPresenceByte
    uint8_t lowSpeedBit;      // its bit in the low-speed register; 0: no low-speed switch
    Aux1Extra lowSpeedAux1Extra;
    uint8_t reportedModeShift;  // subtracted from the drive mode it reports
    ItemId controlId;
    const char* controlName;
    ItemId driveModeId;
    const char* driveModeName;
    ItemId lowSpeedId;  // 0 without a low-speed switch
    const char* lowSpeedName;
    ItemId speedId;
    ItemId secondSpeedId;  // a second tachometer on the header, sharing its low limit (0: none)
    const char* secondSpeedName;
};

enum FanHeaderIndex : size_t {
    kCpuFanHeader,
    kSysFanHeader,
    kAux1FanHeader,
    kAux2FanHeader,
    kAux3FanHeader,
    kAux4FanHeader,
    kFanHeaderRowCount
};

inline constexpr std::array<FanHeaderRow, kFanHeaderRowCount> kFanHeaderRows = {{
    {.name = "CPU Fan", .headerRow = 0, .fanNumber = 0, .setupRecord = 0, .presenceByte = kNoPresenceByte,
     .lowSpeedBit = 0x02, .lowSpeedAux1Extra = Aux1Extra::No, .reportedModeShift = 1,
     .controlId = 0x04070010, .controlName = "CPU Fan", .driveModeId = 0x04060018, .driveModeName = "CPU fan PWM-DC",
     .lowSpeedId = 0x040D001D, .lowSpeedName = "CPU Fan Low Speed Control Switch", .speedId = 0x06040013,
     .secondSpeedId = 0x06040050, .secondSpeedName = "CPU OPT Fan"},
    {.name = "Chassis Fan 1", .headerRow = 1, .fanNumber = 1, .setupRecord = 1, .presenceByte = 14,
     .lowSpeedBit = 0x01, .lowSpeedAux1Extra = Aux1Extra::No, .reportedModeShift = 0,
     .controlId = 0x04070070, .controlName = "SYS Fan", .driveModeId = 0x04070078, .driveModeName = "SYS fan PWM-DC",
     .lowSpeedId = 0x040D007D, .lowSpeedName = "SYS Fan Low Speed Control Switch", .speedId = 0x06040051,
     .secondSpeedId = 0, .secondSpeedName = nullptr},
    {.name = "Chassis Fan 2", .headerRow = 2, .fanNumber = 3, .setupRecord = 2, .presenceByte = 22,
     .lowSpeedBit = 0x08, .lowSpeedAux1Extra = Aux1Extra::Yes, .reportedModeShift = 0,
     .controlId = 0x04070060, .controlName = "AUX1 Fan", .driveModeId = 0x04070068,
     .driveModeName = "AUX1 fan PWM-DC", .lowSpeedId = 0x040D006D, .lowSpeedName = "AUX1 Fan Low Speed Control Switch",
     .speedId = 0x06040059, .secondSpeedId = 0, .secondSpeedName = nullptr},
    {.name = "Chassis Fan 3", .headerRow = 3, .fanNumber = 4, .setupRecord = 3, .presenceByte = kNoPresenceByte,
     .lowSpeedBit = 0x10, .lowSpeedAux1Extra = Aux1Extra::No, .reportedModeShift = 0,
     .controlId = 0x04070050, .controlName = "AUX2 Fan", .driveModeId = 0x04070058,
     .driveModeName = "AUX2 fan PWM-DC", .lowSpeedId = 0x040D005D, .lowSpeedName = "AUX2 Fan Low Speed Control Switch",
     .speedId = 0x0604005D, .secondSpeedId = 0, .secondSpeedName = nullptr},
    // The pump: its mode sense pin does not enable low-speed control.
    {.name = "AIO Pump", .headerRow = 5, .fanNumber = 5, .setupRecord = 4, .presenceByte = kNoPresenceByte,
     .lowSpeedBit = 0, .lowSpeedAux1Extra = Aux1Extra::No, .reportedModeShift = 0,
     .controlId = 0x04070030, .controlName = "AUX3 Fan", .driveModeId = 0x04070038,
     .driveModeName = "AUX3 fan PWM-DC", .lowSpeedId = 0, .lowSpeedName = nullptr, .speedId = 0x0604005E,
     .secondSpeedId = 0, .secondSpeedName = nullptr},
    {.name = "Chassis Fan 4", .headerRow = 4, .fanNumber = 6, .setupRecord = 5, .presenceByte = kNoPresenceByte,
     .lowSpeedBit = 0x40, .lowSpeedAux1Extra = Aux1Extra::No, .reportedModeShift = 0,
     .controlId = 0x04070040, .controlName = "AUX4 Fan", .driveModeId = 0x04070048,
     .driveModeName = "AUX4 fan PWM-DC", .lowSpeedId = 0x040D004D, .lowSpeedName = "AUX4 Fan Low Speed Control Switch",
     .speedId = 0x0604005F, .secondSpeedId = 0, .secondSpeedName = nullptr},
}};

namespace fan_rows_detail {

constexpr bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr bool RowAgreesWithTable(const FanHeaderRow& r) {
    if (r.headerRow >= FanHeaderTable.size()) return false;
    const FanHeader& h = FanHeaderTable[r.headerRow];
    if (h.bank == 0 || h.fanNumber != r.fanNumber || !SameText(h.name, r.name)) return false;
    // A low-speed switch only where the mode sense pin enables one, with one bit of its own.
    const bool lowSpeed = r.lowSpeedBit != 0;
    if (lowSpeed != (h.modeSensePin.flag != 0) || lowSpeed != (r.lowSpeedId != 0)) return false;
    if ((r.lowSpeedBit & (r.lowSpeedBit - 1)) != 0) return false;
    // Every tachometer is a row of the monitor's table.
    if (!HasHwmSensor(r.speedId)) return false;
    return r.secondSpeedId == 0 || HasHwmSensor(r.secondSpeedId);
}

}  // namespace fan_rows_detail

// Each header of FanHeaderTable once, in the order of the setup records; each low-speed bit once.
static_assert([] {
    for (size_t i = 0; i < kFanHeaderRows.size(); ++i) {
        const FanHeaderRow& r = kFanHeaderRows[i];
        if (!fan_rows_detail::RowAgreesWithTable(r) || r.setupRecord != i) return false;
        for (size_t o = 0; o < i; ++o) {
            const FanHeaderRow& s = kFanHeaderRows[o];
            if (s.headerRow == r.headerRow) return false;
            if ((s.lowSpeedBit & r.lowSpeedBit) != 0) return false;
        }
    }
    return kFanHeaderRows.size() == FanHeaderTable.size();
}());

// The header's control byte, in its setup record.
constexpr uint32_t FanControlOffset(const FanHeaderRow& r) {
    return kFanSetupRecordSize * r.setupRecord + kFanSetupControlByte;
}
// The header's speed low-limit byte, in its setup record.
constexpr uint32_t FanLowLimitOffset(const FanHeaderRow& r) {
    return kFanSetupRecordSize * r.setupRecord + kFanSetupLowLimitByte;
}

}  // namespace plugin
