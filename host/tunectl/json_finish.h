// A command's one JSON document is handed to this just before it is printed,
// so the tool can add its own keys (what the command cost). Empty: the
// document is printed as the command made it.
#pragma once
#include <functional>

#include "nlohmann/json.hpp"

using JsonFinish = std::function<void(nlohmann::ordered_json&)>;
