/*
 * Converts mailbox voltages between millivolts and 1/1024 V units, with the direction argument
 * choosing the way. Targets are unsigned; offsets are converted as magnitudes and get their sign
 * back last, so rounding is symmetric about zero. Millivolt inputs are clamped before scaling, and
 * the result is clamped again in units.
 */
#include "hw/voltage_conversion.h"

namespace hw {
namespace {

// Adding half the divisor rounds to nearest: 1 mV gives 1524 / 1000 = 1 unit.
constexpr uint32_t MillivoltsToUnits(uint32_t mv) { return (mv * 1024 + 500) / 1000; }
constexpr uint32_t UnitsToMillivolts(uint32_t units) { return (units * 1000 + 512) >> 10; }

constexpr int32_t kOffsetFieldMask = 0x7FF;
constexpr int32_t kOffsetSignBit = 0x400;
constexpr int32_t kLargestPositiveOffsetUnits = 0x3FF;
constexpr int32_t kLargestNegativeOffsetUnits = 0x400;  // -1024 units: field 0x400

}  // namespace

void ConvertVoltageTarget(uint16_t value, uint16_t* out, uint32_t direction) {
    if (direction == kMillivoltsToFixed) {
        const uint32_t mv = value > kMaxVoltageTargetMv ? kMaxVoltageTargetMv : value;
        // 4095 mV scales to 4193 units, more than 12 bits hold; from 4000 mV up the result is held
        // at 0xFFF.
        const uint32_t units = MillivoltsToUnits(mv);
        *out = static_cast<uint16_t>(units > kMaxVoltageTargetUnits ? kMaxVoltageTargetUnits : units);
    } else if (direction == kFixedToMillivolts) {
        *out = static_cast<uint16_t>(UnitsToMillivolts(value));
    }
}

void ConvertVoltageOffset(int16_t value, int16_t* out, uint32_t direction) {
    *out = 0;
    if (direction == kMillivoltsToFixed) {
        // In 32 bits, so that -32768 mV has a magnitude like any other large offset.
        const bool negative = value < 0;
        int32_t mv = negative ? -int32_t{value} : int32_t{value};
        if (mv > kMaxVoltageOffsetMv) mv = kMaxVoltageOffsetMv;
        int32_t units = static_cast<int32_t>(MillivoltsToUnits(static_cast<uint32_t>(mv)));
        // The field holds -1024 .. +1023 units: +1000 mV must not reach the sign bit.
        if (!negative && units > kLargestPositiveOffsetUnits) units = kLargestPositiveOffsetUnits;
        // 1000 mV is exactly 1024 units, which fits only on the negative side: -1000 mV gives
        // -1024, whose low 11 bits are 0x400.
        if (negative && units > kLargestNegativeOffsetUnits) units = kLargestNegativeOffsetUnits;
        *out = static_cast<int16_t>(negative ? -units : units);
    } else if (direction == kFixedToMillivolts) {
        const int32_t field = value & kOffsetFieldMask;
        const bool negative = (field & kOffsetSignBit) != 0;
        // Undoes the two's complement: field 0x7FF is 2048 - 2047 = 1 unit, so -1 mV; field 0x400
        // is 1024 units, so -1000 mV.
        const int32_t units = negative ? 2048 - field : field;
        const auto mv = static_cast<int32_t>(UnitsToMillivolts(static_cast<uint32_t>(units)));
        *out = static_cast<int16_t>(negative ? -mv : mv);
    }
}

}  // namespace hw
