/*
 * Turns a KIND:INDEX=VALUE text into a typed setting and hands that setting to the simulated
 * board. Parsing looks the kind up in a table that also carries the accepted value range, and it
 * doesn't touch the board. Whether a sensor with that index exists therefore comes out only when
 * the setting is applied.
 */
#include "host/tunectl/sensor_setting.h"

#include <array>

#include "host/common/numbers.h"
#include "sim/control.h"

namespace {

struct KindRow {
    const char* name;
    SensorSettingKind kind;
    int64_t lowest, highest;
};
// Temperatures as a sensor byte holds them; rails and fans as far as the model takes them.
constexpr std::array<KindRow, 3> kKinds = {{
    {"temperature", SensorSettingKind::Temperature, -128, 127},
    {"rail", SensorSettingKind::Rail, 0, 100000},
    {"fan", SensorSettingKind::Fan, 0, 100000},
}};

constexpr uint32_t kFanPulsesPerTurn = 2;

}  // namespace

bool ParseSensorSetting(const std::string& text, SensorSetting& setting, std::string& error) {
    // The full refusal text is set first, so each early return already carries it; success clears
    // it.
    error = "\"" + text + "\" is not a sensor setting (temperature:N=CELSIUS, rail:N=MILLIVOLTS or fan:N=RPM)";
    const size_t colon = text.find(':'), equals = text.find('=');
    if (colon == std::string::npos || equals == std::string::npos || equals < colon) return false;
    const std::string kindText = text.substr(0, colon);
    for (const KindRow& row : kKinds) {
        if (kindText != row.name) continue;
        uint32_t index = 0;
        int64_t value = 0;
        // For rail:1=12100 the colon is at 4 and the equals sign at 6, so "1" is read as the index
        // and "12100" is held against 0..100000.
        if (!host::ParseU32(text.substr(colon + 1, equals - colon - 1), index) ||
            !host::ParseInteger(text.substr(equals + 1), row.lowest, row.highest, value)) {
            error += "; the value must lie within " + std::to_string(row.lowest) + ".." + std::to_string(row.highest);
            return false;
        }
        setting = {row.kind, index, value};
        error.clear();
        return true;
    }
    return false;
}

bool ApplySensorSetting(const SensorSetting& s, std::string& error) {
    int rc = -1;
    switch (s.kind) {
    // The row limits of each kind fit the type cast to here, so a parsed value arrives unchanged.
    case SensorSettingKind::Temperature: rc = SimSensorSetTemperature(s.index, static_cast<int32_t>(s.value)); break;
    case SensorSettingKind::Rail: rc = SimSensorSetRail(s.index, static_cast<uint32_t>(s.value)); break;
    case SensorSettingKind::Fan: rc = SimFanSet(s.index, static_cast<uint32_t>(s.value), kFanPulsesPerTurn); break;
    }
    if (rc == 0) return true;
    error = "the board has no sensor " + std::to_string(s.index) + " of that kind";
    return false;
}
