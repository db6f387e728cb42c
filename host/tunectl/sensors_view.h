// The monitor group as a person reads it: one line a sensor with its name,
// value and unit, grouped as temperatures, fans and voltages.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/tunectl/item_view.h"
#include "host/tunectl/sensor_limits.h"
#include "nlohmann/json.hpp"

struct SensorReading {
    ItemId id = 0;
    std::string name;
    SensorGroup group = SensorGroup::Temperature;
    int32_t status = STATUS_NO_ANSWER;
    std::optional<double> value;  // in `unit`; none when the item did not answer with success
    const char* unit = "";
    std::optional<double> min, max;  // the alarm limits the item advertises, in `unit`
    std::optional<bool> alarm;       // past a limit; none without a reading
};

// The reading of a monitor item (group 0x06, kinds temperature, fan and voltage), or none for
// any other item. Hidden items (a fan the board says is absent) are not shown either.
std::optional<SensorReading> ToSensorReading(const ItemView& item);
// One sample: every sensor item's get entry point called once, in registration order.
std::vector<SensorReading> SampleSensors();

const char* SensorGroupName(SensorGroup group);  // "temperature", "fan", "voltage"
// "42.0 °C", "1360 rpm", "1.199 V", or the item's status when it failed to answer.
std::string SensorValueText(const SensorReading& reading);
// "(high = +105.0 °C)", "(min = 200 rpm)", "(min = +10.800 V, max = +13.200 V)"; empty without limits.
std::string SensorLimitsText(const SensorReading& reading);
// Any reading of the sample past its limits.
bool AnyAlarm(const std::vector<SensorReading>& readings);
// Temperatures, fans and voltages, each under its heading, names and values aligned, each with its
// limits and "ALARM" past them (in colour with `colour`).
std::string SensorTable(const std::vector<SensorReading>& readings, bool colour = false);
// The whole sample on one line, for a log that is not a terminal; an alarm is told with its limits.
std::string SensorLine(const std::vector<SensorReading>& readings);
// id, name, group, value, unit, status, min, max, alarm per reading.
nlohmann::ordered_json SensorJson(const std::vector<SensorReading>& readings);
