#include "sim/pm1_event_block.h"

#include <stdexcept>

#include "sim/board.h"
#include "sim/machine.h"
#include "sim/chipset_layout.h"

namespace sim {
Pm1EventBlock& BoardPm1EventBlock() {
    return Board::Instance().Devices().pm1EventBlock;
}

}  // namespace sim
