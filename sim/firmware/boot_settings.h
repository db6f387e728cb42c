// What the BIOS programs at power-on from the settings it stores: it reads
// its variables as it boots and sets the devices up as they say, before any
// program runs. Fields left at 0 ("Auto", never stored) leave the device at
// its power-on value.
#pragma once

namespace sim {

class Board;

void ApplyBootSettings(Board& board);

}  // namespace sim
