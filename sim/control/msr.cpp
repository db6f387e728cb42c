// Control functions of the processor's MSRs.
#include "sim/control/msr.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

uint64_t SimReadMsr(uint32_t index) { return Board::Instance().Msrs().Read(index); }
void SimWriteMsr(uint32_t index, uint64_t value) { Board::Instance().Msrs().Write(index, value); }

}  // extern "C"
