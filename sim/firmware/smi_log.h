// The SMIs raised on the APM command port, each with the register image the
// driver loaded, for tests that check what a caller handed the BIOS.
#pragma once
#include <cstdint>
#include <deque>

#include "hw/kesmo.h"

namespace sim {

struct SmiRecord {
    uint8_t command;
    KesmoRegisterImage registers;
};

// Oldest first; the oldest drop out beyond the log's capacity.
const std::deque<SmiRecord>* SmiLog();
void ClearSmiLog();

}  // namespace sim
