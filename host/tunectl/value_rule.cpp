/*
 * Derives from an item's descriptor which values it takes, and words the reason when a value is
 * refused. RuleOf builds the rule from the count or the limits and then adjusts it for the ids in
 * two small tables; Accepts tests a value against it, and RuleText describes it. Refusal runs the
 * three in that order, and nothing is kept between calls.
 */
#include "host/tunectl/value_rule.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "host/tunectl/physical_unit.h"

namespace {

// The fan control settings of "CPU Fan" to "AUX4 Fan": the BIOS's fan setup byte holds 0, 1 or 2
// where the descriptor offers two values.
constexpr ItemId kFanControls[] = {0x04070010, 0x04070070, 0x04070060, 0x04070050, 0x04070030, 0x04070040};
constexpr int64_t kFanControlHigh = 2;

// The core group selects: a group number, or 0xFF to commit the staged ratios.
constexpr ItemId kCoreSelects[] = {0x030600F0, 0x030600F5};
constexpr int64_t kCommit = 0xFF;

template <size_t N>
bool In(const ItemId (&ids)[N], ItemId id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

int32_t SignExtend24(uint32_t v) {
    v &= 0xFFFFFF;
    return (v & 0x800000) ? static_cast<int32_t>(v | 0xFF000000u) : static_cast<int32_t>(v);
}

}  // namespace

ValueRule RuleOf(const ItemDescriptor& d) {
    ValueRule rule;
    // A count takes precedence over the limits and makes the rule one of indexes: a count of 56
    // gives 0..55. Limits that are both 0 mean no range, which leaves the 32-bit default.
    if (d.count > 0) {
        rule = {0, int64_t{d.count} - 1, true, std::nullopt};
    } else if (d.lowerLimit != 0 || d.upperLimit != 0) {
        rule = {d.lowerLimit, d.upperLimit, true, std::nullopt};
    }
    // This replaces the whole rule, whereas the commit value below is only added to the range
    // already found. Both must follow the descriptor's rule, which would overwrite them.
    if (In(kFanControls, d.id)) rule = {0, kFanControlHigh, true, std::nullopt};
    if (In(kCoreSelects, d.id)) rule.commit = kCommit;
    return rule;
}

bool Accepts(const ValueRule& rule, int64_t value) {
    // Rules without a range need no special case, because their default bounds span all 32-bit
    // values. With 0..7 and a commit value of 255, 8 to 254 are refused.
    return (value >= rule.low && value <= rule.high) || (rule.commit && value == *rule.commit);
}

std::string RuleText(const ItemDescriptor& d, const ValueRule& rule) {
    if (!rule.ranged) return "a 32-bit value";
    std::string text = std::to_string(rule.low) + ".." + std::to_string(rule.high);
    if (rule.commit) text += " or " + std::to_string(*rule.commit) + " (commit)";
    // Only a rule built from a count holds indexes that can be converted; limits are shown as they
    // stand.
    if (const auto unit = UnitOf(d); unit && d.count > 0) {
        // With a minimum of 30 and a step of 1, indexes 0..55 become 30..85.
        const int64_t low = int64_t{SignExtend24(d.minimum)} + rule.low * d.step;
        const int64_t high = int64_t{SignExtend24(d.minimum)} + rule.high * d.step;
        const std::string a = PhysicalValueText(*unit, low), b = PhysicalValueText(*unit, high);
        // "ratio 30..85", "1006.00..2006.00 mV": the unit once.
        if (unit->form == PhysicalUnit::Form::Ratio) text += " (ratio " + std::to_string(low) + ".." + std::to_string(high) + ")";
        else text += " (" + a.substr(0, a.rfind(' ')) + ".." + b + ")";
    }
    return text;
}

std::optional<std::string> Refusal(const ItemDescriptor& d, const char* name, int64_t value) {
    const ValueRule rule = RuleOf(d);
    if (Accepts(rule, value)) return std::nullopt;
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", d.id);
    return std::string(id) + " " + (name ? name : "(no name)") + ": " + std::to_string(value) + " is outside " +
           RuleText(d, rule);
}
