// The SMIs raised on the APM command port, each with the register image the
// driver loaded, for tests that check what a caller handed the BIOS.
#pragma once
#include <cstdint>
#include <vector>

#include "hw/kesmo.h"

namespace sim {

struct SmiRecord {
    uint8_t command;
    KesmoRegisterImage registers;
};

const std::vector<SmiRecord>* SmiLog();
void ClearSmiLog();

}  // namespace sim
