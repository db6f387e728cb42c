// Control functions that save and load the board's state and power-cycle it.
#include "sim/control/state.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

int SimSaveState(const char* path) { return path && Board::Instance().SaveState(path) ? 0 : -1; }
int SimLoadState(const char* path) { return path && Board::Instance().LoadState(path) ? 0 : -1; }
void SimPowerCycle(void) { Board::Instance().PowerCycle(); }

}  // extern "C"
