// Simulated board: "--sensor KIND:INDEX=VALUE" sets what a sensor of the
// board's model reads before the command runs (temperature:0=55 in °C,
// rail:1=12100 in mV before the divider, fan:2=3000 the fan's rpm at full duty).
#pragma once
#include <cstdint>
#include <string>

enum class SensorSettingKind { Temperature, Rail, Fan };

struct SensorSetting {
    SensorSettingKind kind = SensorSettingKind::Temperature;
    uint32_t index = 0;
    int64_t value = 0;
};

// False with the reason for text that is not a setting.
bool ParseSensorSetting(const std::string& text, SensorSetting& setting, std::string& error);
// Gives the board's sensor model the setting; false when the board has no such sensor.
bool ApplySensorSetting(const SensorSetting& setting, std::string& error);
