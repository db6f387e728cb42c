/*
 * Marks which reads go unwritten: a new port or MSR replaces the earlier one, and a
 * default-constructed record ends both.
 */
#include "sim/control/driver.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

void SimDriverLeavePortReadUnwritten(uint16_t port) { Board::Instance().Unwritten().port = port; }
void SimDriverLeaveMsrReadUnwritten(uint32_t index) { Board::Instance().Unwritten().msr = index; }
void SimDriverWriteEveryRead(void) { Board::Instance().Unwritten() = sim::UnwrittenReads{}; }

}  // extern "C"
