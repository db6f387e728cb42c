// The alarm limits of the monitor's readings, as the items advertise them in
// their descriptors, and whether a reading is past them. No printing: the
// text and JSON views and any other host of the readings share these.
#pragma once
#include <cstdint>
#include <optional>

#include "host/nemlo/nemlo_host.h"

enum class SensorGroup { Temperature, Fan, Voltage };

// In the item's own units (tenths of a degree, rpm, millivolts); none where the item sets no limit.
struct SensorLimits {
    std::optional<int32_t> min, max;
};

// A temperature's high limit is the top of its advertised range (`upperLimit`: "CPU" follows the
// BIOS's CPU temperature limit, 30 degrees above it). A fan's low limit is its `minimum`, which the
// BIOS's speed low limit sets (0 when the header has none); a fan has no high limit. A voltage
// lies between `lowerLimit` and `upperLimit`, its rail's tolerance band. A descriptor that
// advertises no range (`upperLimit` not above `lowerLimit`) sets no limit from it.
SensorLimits AdvertisedLimits(const ItemDescriptor& descriptor, SensorGroup group);
// Below the low limit or above the high one; a limit is itself inside.
bool PastLimits(const SensorLimits& limits, int32_t value);
