// Control function of the exact mappings of physical memory.
#include "sim/core/board.h"
#include "sim/control/exact_mappings.h"

extern "C" {

void SimExactMappings(int on) { sim::Board::Instance().Memory().SetExactMappings(on != 0); }

}  // extern "C"
