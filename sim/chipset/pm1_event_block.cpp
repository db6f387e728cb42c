/*
 * Gives callers the PM1 event block of the board instance through its abstract interface.
 */
#include "sim/chipset/pm1_event_block.h"

#include <stdexcept>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/chipset/chipset_layout.h"

namespace sim {
Pm1EventBlock& BoardPm1EventBlock() {
    return Board::Instance().Devices().pm1EventBlock;
}

}  // namespace sim
