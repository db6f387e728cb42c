// Control functions of the board's virtual clock and the OS's tick count.
#include "sim/control/virtual_time.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

uint64_t SimVirtualTimeUs(void) { return Board::Instance().NowUs(); }
void SimSetTickCount(uint32_t ticks) { Board::Instance().SetTickCount(ticks); }
void SimSetSleepShortfallUs(uint32_t microseconds) { Board::Instance().SetSleepShortfallUs(microseconds); }

}  // extern "C"
