// What romflash and tunectl share on their command lines: the board, the
// state file, faults, JSON output, and how a usage error ends (one line on
// stderr, exit status 2).
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "CLI/CLI.hpp"
#include "host/common/fault_plan.h"
#include "host/common/tool_facts.h"

namespace host {

inline constexpr int kExitUsage = 2;

struct CommonOptions {
    std::string board;
    std::string stateFile;
    std::vector<std::string> faultTexts;
    std::string lockWaitText = "10";
    bool json = false;
    FaultKindNames faultKinds;  // the kinds this tool's commands can fire
    // Filled by CheckCommonOptions.
    std::vector<FaultPlan> faults;
    std::chrono::milliseconds lockWait{10000};
};

// `faultKinds`: the fault kinds the tool's commands can fire; --fault takes no other.
void AddCommonOptions(CLI::App& app, CommonOptions& options, FaultKindNames faultKinds);
// Parses the command line: nothing when the tool goes on, else its exit status (0 after --help,
// 2 after a usage error, which is printed as one line).
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const std::string& tool);
// The same, once the tool's facts are on `app` (placeholders, the exit statuses and environment under
// --help, --version, --state's default from the environment). `TOOL --write-man-page FILE` and
// `TOOL --write-bash-completion FILE`, the build's own use, write those files and end (exit 0, or 2
// when a file cannot be written).
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const ToolFacts& facts);
// Checks the numbers and faults of the common options; false with the reason.
bool CheckCommonOptions(CommonOptions& options, std::string& error);

// The board profiles, one per line; as JSON, an array of {"name", "description"}.
std::string BoardList();
std::string BoardListJson();

}  // namespace host
