// tunectl's command line: the options and operands of every command, read in
// one pass, and which command was asked for.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/common/tool_options.h"

enum class TunectlCommand { List, Boards, Get, Set, Sensors, Save, Apply, Reboot };

struct TunectlOptions {
    TunectlCommand command = TunectlCommand::List;
    host::CommonOptions common;
    bool trace = false;
    bool stats = false;
    std::string idText, valueText;      // get and set
    bool store = false, apply = false;  // set and apply
    std::vector<std::string> sensorTexts;
    std::string watchText, samplesText;  // sensors
    std::string profileFile;             // save and apply
    bool dryRun = false;                 // apply
};

// Nothing when the tool goes on with `options` filled, else its exit status (after --help or
// a usage error, which is printed).
std::optional<int> ParseTunectlCommandLine(int argc, char** argv, TunectlOptions& options);
