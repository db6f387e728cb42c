/*
 * Reads and writes the CMOS RAM directly, bypassing the ports' index latch and power check.
 * Indices wrap at 128, so 0x85 reaches byte 5.
 */
#include "sim/chipset/cmos.h"

#include <algorithm>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/flash/flash_chip.h"

namespace sim {

uint8_t CmosByte(uint8_t index) {
    return Board::Instance().Devices().cmos.ram_[index & 0x7F];
}
void SetCmosByte(uint8_t index, uint8_t value) {
    Board::Instance().Devices().cmos.ram_[index & 0x7F] = value;
}

}  // namespace sim
