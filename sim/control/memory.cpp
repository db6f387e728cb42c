// Control functions of physical memory: mappings, allocations, reads and writes.
#include "sim/control/memory.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

// Comparing this count before and after a piece of work shows mappings it left open.
uint32_t SimOpenMappingCount(void) { return static_cast<uint32_t>(Board::Instance().Memory().OpenMappingCount()); }
uint32_t SimLiveAllocationCount(void) {
    return static_cast<uint32_t>(Board::Instance().Memory().LiveAllocationCount());
}
void SimInjectMapFailure(uint64_t start, uint64_t length) { Board::Instance().Memory().InjectMapFailure(start, length); }
void SimClearMapFailures(void) { Board::Instance().Memory().ClearMapFailures(); }
int SimReadPhys(uint64_t address, void* buffer, uint32_t length) {
    // Success is 0 and so tests as false; callers have to compare with 0 or -1.
    return Board::Instance().Memory().Read(address, buffer, length) ? 0 : -1;
}
int SimWritePhys(uint64_t address, const void* buffer, uint32_t length) {
    return Board::Instance().Memory().Write(address, buffer, length) ? 0 : -1;
}

// Any nonzero value switches the high pool on. Its addresses start at 0x100000000, which takes 33
// bits and does not fit a 32-bit pointer.
void SimAllocateAbove4G(int on) { Board::Instance().Memory().UseHighAllocationPool(on != 0); }

}  // extern "C"
