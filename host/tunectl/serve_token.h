// The web console's session token: 128 bits from the operating system's
// random generator, as 32 lowercase hex digits, and a comparison that takes
// the same time wherever the texts differ.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// None when the system's generator cannot be read.
std::optional<std::string> NewSessionToken();
bool SameToken(std::string_view given, std::string_view token);
