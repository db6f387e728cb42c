// The one rule for which values the tools send to an item, for set and apply
// alike: the descriptor's range (its indexes, or its limits), widened only
// where an item takes more than its descriptor says. A value outside it is
// refused before the plug-in is called, with the reason.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/nemlo/nemlo_host.h"

struct ValueRule {
    int64_t low = INT32_MIN, high = UINT32_MAX;  // no range: any 32-bit value
    bool ranged = false;                         // low..high come from the item
    std::optional<int64_t> commit;               // one more value beyond the range (the core selects' 0xFF)
};

ValueRule RuleOf(const ItemDescriptor& d);
bool Accepts(const ValueRule& rule, int64_t value);

// "0..55 (ratio 30..85)", "0..2", "0..7 or 255 (commit)", "a 32-bit value".
std::string RuleText(const ItemDescriptor& d, const ValueRule& rule);
// Why `value` is refused ("0x03060013 Performance Core Ratio: 56 is outside 0..55 (ratio 30..85)"),
// or none when the rule takes it. `name` is the item's name (null for none).
std::optional<std::string> Refusal(const ItemDescriptor& d, const char* name, int64_t value);
