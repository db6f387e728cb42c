// The unit of an item's physical value, as the host reads it from the
// descriptor: which quantity an index stands for, in what size of unit, and
// how a person writes and reads it ("100.000 MHz", "1116.00 mV", "ratio 58").
// Shown and parsed from the same row, so what list prints, set takes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/nemlo/nemlo_host.h"

struct PhysicalUnit {
    enum class Form { Ratio, Quantity };
    Form form = Form::Quantity;
    const char* symbol = "";  // what is printed after the number: "mV", "MHz", "W", "bins"
    const char* base = "";    // the SI unit the symbol's prefixes stand on ("V", "Hz", "W", "A"), or "" for none
    int exponent = 0;         // one unit of the physical value is 10^exponent `base` (kHz: 3, 10 uV: -5)
    int shownExponent = 0;    // the printed number is in 10^shownExponent `base` (MHz: 6, mV: -3)
};

// The unit of a range item's physical value; none for switches, option lists, plain numbers and
// the monitor's readings (their unit is the sensor's).
std::optional<PhysicalUnit> UnitOf(const ItemDescriptor& d);

// The descriptor's physical value (minimum + index x step) as a person reads it.
std::string PhysicalValueText(const PhysicalUnit& unit, int64_t physical);
// A written quantity ("1100mV", "1.1 V", "100MHz", "ratio:50", "ratio 50") as the descriptor's physical
// value; none when it is not one of this unit's forms or not a whole number of its units.
std::optional<int64_t> ParsePhysical(const PhysicalUnit& unit, const std::string& text);
// How the unit is written, for messages: "<number>mV", "ratio:N".
std::string UnitForms(const PhysicalUnit& unit);
