/*
 * Reads and writes the board's CMOS bytes directly, without port accesses. Index bit 7 is dropped,
 * so 0x8E reaches byte 0x0E.
 */
#include "sim/cmos.h"

#include <algorithm>

#include "sim/board.h"
#include "sim/machine.h"
#include "sim/flash_chip.h"

namespace sim {

uint8_t CmosByte(uint8_t index) {
    return Board::Instance().Devices().cmos.ram_[index & 0x7F];
}
void SetCmosByte(uint8_t index, uint8_t value) {
    Board::Instance().Devices().cmos.ram_[index & 0x7F] = value;
}

}  // namespace sim
