// A moment as ISO 8601 text in UTC, to the millisecond: "2027-01-03T13:45:07.250Z".
#pragma once
#include <chrono>
#include <string>

namespace host {

std::string Iso8601Utc(std::chrono::system_clock::time_point when);

}  // namespace host
