// A power cycle of the board kept in a state file: the devices come back at
// their power-on values, the flash, CMOS and variables stay, and the BIOS
// programs at that power-on what it stores (sim/firmware/boot_settings.h).
#pragma once
#include <string>

#include "host/common/board_state.h"

namespace host {

// Without a state file there is no board kept between runs: the reason, for a usage error.
std::string NothingToReboot(const char* tool);
// Power-cycles the loaded board, saves it and says so (`json`: one document on stdout); the exit status.
int RebootBoard(const char* tool, BoardState& state, bool json);

}  // namespace host
