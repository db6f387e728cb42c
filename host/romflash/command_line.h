// romflash's command line: the options and operands of every command, read
// in one pass, and which command was asked for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/common/tool_options.h"

namespace romflash {

enum class Command { Check, Update, Read, PreCheck, MakeCapsule, Info, Verify, Reboot };

struct Options {
    Command command = Command::Check;
    host::CommonOptions common;
    std::string callerIdText = "0x0100", flagsText = "0";
    std::string capsulePath;  // check and update
    std::string outPath;      // read and make-capsule
    std::string typeText;     // precheck
    std::string backupPath;   // update
    bool backupGiven = false;
    std::string changedText = "0", seedText = "1", bsaText;  // make-capsule
    bool noSicf = false;
    uint32_t namedFlags = 0;  // the bits of the named flag options, added to --flags
    bool whole = false;       // read: all 32 MiB
    bool force = false;       // update: write even when the flash already holds the image
};

// Nothing when the tool goes on with `options` filled, else its exit status (after --help or
// a usage error, which is printed).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace romflash
