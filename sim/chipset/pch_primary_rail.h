// The chipset's 1.8 V primary rail: its regulator's feedback network has two
// trim resistors switched by chipset pads (community 0x69 pad 21 and
// community 0x6A pad 7 of the pad groups). A pad whose line is high adds its
// step; the board pulls both lines low, so undriven pads leave 1.80 V.
#pragma once
#include <cstdint>

#include "sim/core/board.h"

namespace sim {

inline constexpr uint64_t kPrimaryRailPadA = 0xE0690850;  // +100 mV while high
inline constexpr uint64_t kPrimaryRailPadB = 0xE06A07F0;  // +200 mV while high

// false when the board has no pads to read
bool PchPrimaryRailMillivolts(Board& board, int32_t& millivolts);

}  // namespace sim
