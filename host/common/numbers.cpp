#include "host/common/numbers.h"

#include <charconv>

namespace host {
namespace {

// Digits only, in base 10 or 16, at most `limit`. from_chars takes no sign,
// blank or prefix for an unsigned number, so what it accepts is digits alone.
bool ParseMagnitude(std::string_view text, uint64_t limit, uint64_t& out) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, v, base);
    if (error != std::errc{} || stop != end || v > limit) return false;
    out = v;
    return true;
}

}  // namespace

bool ParseU32(std::string_view text, uint32_t& out) {
    uint64_t v = 0;
    if (!ParseMagnitude(text, 0xFFFFFFFFu, v)) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseInteger(std::string_view text, int64_t minimum, int64_t maximum, int64_t& out) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    uint64_t magnitude = 0;
    // The bound of 2^62 keeps the cast and the negation within int64_t.
    if (!ParseMagnitude(text, uint64_t{1} << 62, magnitude)) return false;
    const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (v < minimum || v > maximum) return false;
    out = v;
    return true;
}

}  // namespace host
