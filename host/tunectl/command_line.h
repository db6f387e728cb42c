// tunectl's command line: the options and operands of every command, read in
// one pass, and which command was asked for.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/common/tool_options.h"

// What list, get and set take beside their operands.
struct ItemChoices {
    std::vector<std::string> valueWords;  // set: VALUE, one word or a setting list's key=value words
    std::string groupText;                // get, set: --group N|all (a core group); list: --group G (an item group)
    bool raw = false;                     // set: send a value outside the value rule
    bool all = false;                     // list: hidden items and unnamed rows too
    std::string nameFilter;               // list: a part of the name
};

enum class TunectlCommand { List, Boards, Get, Set, Sensors, Save, Apply, Reboot, Serve };

struct TunectlOptions {
    TunectlCommand command = TunectlCommand::List;
    host::CommonOptions common;
    bool trace = false;
    bool stats = false;
    std::string idText;                 // get and set: an id or a name
    bool store = false, apply = false;  // set and apply
    std::vector<std::string> sensorTexts;
    std::string watchText, samplesText;  // sensors
    std::string profileFile;             // save and apply
    bool dryRun = false;                 // apply
    // The item commands' own choices (list's filters, the core group of get and set, a set past the rule).
    ItemChoices items;
    std::string listenText;              // serve
    bool allowRemote = false;            // serve
};

// Nothing when the tool goes on with `options` filled, else its exit status (after --help or
// a usage error, which is printed).
std::optional<int> ParseTunectlCommandLine(int argc, char** argv, TunectlOptions& options);
