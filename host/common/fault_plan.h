// --fault KIND[:SKIP[:COUNT]]: the simulated board fails after SKIP chances,
// the next COUNT times (default: every later chance). A tool takes only the
// kinds its own commands can meet (the devices they reach) and that a device
// of the board asks for; any other kind would never fire, and a test run with
// it would prove nothing.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct FaultPlan {
    uint32_t kind = 0;
    uint32_t skip = 0;
    uint32_t count = 0xFFFFFFFF;
};

// The fault kinds, by name, that one tool's commands can fire.
using FaultKindNames = std::vector<std::string>;

// Those of `kinds` a device of the board asks for, separated by blanks.
std::string CheckedFaultKinds(const FaultKindNames& kinds);
bool ParseFault(const std::string& text, const FaultKindNames& kinds, FaultPlan& plan, std::string& error);
void ArmFaults(const std::vector<FaultPlan>& plans);
// Name and number of faults injected, for every kind planned.
std::vector<std::pair<std::string, uint64_t>> FaultsInjected(const std::vector<FaultPlan>& plans);
std::string FaultsInjectedText(const std::vector<FaultPlan>& plans);

}  // namespace host
