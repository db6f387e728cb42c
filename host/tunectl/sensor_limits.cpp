/*
 * Turns a descriptor's range fields into optional low and high limits for one sensor group, then
 * tests readings against them.
 */
#include "host/tunectl/sensor_limits.h"

SensorLimits AdvertisedLimits(const ItemDescriptor& d, SensorGroup group) {
    // Equal bounds, such as 0 and 0, count as no range and leave the limits empty.
    const bool ranged = d.upperLimit > d.lowerLimit;
    SensorLimits limits;
    switch (group) {
    case SensorGroup::Temperature:
        if (ranged) limits.max = d.upperLimit;
        break;
    case SensorGroup::Fan:
        // The speed low limit: "none" is 0, and a fan at 0 rpm is then no alarm.
        if (static_cast<int32_t>(d.minimum) > 0) limits.min = static_cast<int32_t>(d.minimum);
        break;
    case SensorGroup::Voltage:
        if (ranged) {
            limits.min = d.lowerLimit;
            limits.max = d.upperLimit;
        }
        break;
    }
    return limits;
}

bool PastLimits(const SensorLimits& limits, int32_t value) {
    // An empty limit never trips: with only max 900 set, 900 passes and 901 is past it.
    return (limits.min && value < *limits.min) || (limits.max && value > *limits.max);
}
