/*
 * Power-cycles the simulated board in memory, writes the result through its BoardState, and only
 * then reports success on stdout.
 */
#include "host/common/board_reboot.h"

#include <iostream>

#include "host/common/tool_options.h"
#include "nlohmann/json.hpp"
#include "sim/control.h"

namespace host {

// Only builds the text, so printing it and choosing the exit status stay with the caller; `tool`
// must not be null.
std::string NothingToReboot(const char* tool) {
    return std::string("reboot needs --state FILE: without a state file every ") + tool +
           " run starts a board just powered on, so there is nothing to reboot";
}

int RebootBoard(const char* tool, BoardState& state, bool json) {
    SimPowerCycle();
    // The cycle has to come before this save, or the file would keep the board's state from before
    // the reboot. On failure stdout stays empty, even with `json`, and the reason goes to stderr.
    if (std::string error; !state.Save(error)) {
        std::cerr << tool << ": cannot save the board state: " << error << "\n" << tool << ": " << state.Path()
                  << " still holds the board as it was before the reboot\n";
        return kExitUsage;
    }
    if (json) {
        // ordered_json keeps insertion order, so "rebooted" prints before "state".
        nlohmann::ordered_json doc;
        doc["rebooted"] = true;
        doc["state"] = state.Path();
        std::cout << doc.dump(2) << "\n";
    } else {
        std::cout << "the board was power-cycled: its devices are back at their power-on values and the BIOS "
                     "programmed its stored settings; "
                  << state.Path() << " keeps the flash, CMOS and variables\n";
    }
    return 0;
}

}  // namespace host
