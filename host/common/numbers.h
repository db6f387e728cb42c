// Numbers on the tools' command lines and in the cost floor data: decimal, or hexadecimal after "0x"
// ("0100" is one hundred, never octal); no blanks, signs only where a value
// may be negative.
#pragma once
#include <cstdint>
#include <string_view>

namespace host {

bool ParseU32(std::string_view text, uint32_t& out);
// An optional '-' before a decimal or "0x" number; the result lies in [minimum, maximum].
bool ParseInteger(std::string_view text, int64_t minimum, int64_t maximum, int64_t& out);

}  // namespace host
