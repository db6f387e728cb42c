// --fault KIND[:SKIP[:COUNT]]: the simulated board fails after SKIP chances,
// the next COUNT times (default: every later chance). Only kinds that a
// device of the board asks for are taken; a kind nothing asks for would
// never fire, and a test run with it would prove nothing.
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

// The kinds a device asks for, separated by blanks.
std::string CheckedFaultKinds();
bool ParseFault(const std::string& text, FaultPlan& plan, std::string& error);
void ArmFaults(const std::vector<FaultPlan>& plans);
// Name and number of faults injected, for every kind planned.
std::vector<std::pair<std::string, uint64_t>> FaultsInjected(const std::vector<FaultPlan>& plans);
std::string FaultsInjectedText(const std::vector<FaultPlan>& plans);

}  // namespace host
