// Control functions of the board's access counters.
#include "sim/control/counters.h"

#include <cstring>

#include "sim/core/board.h"

using sim::Board;

extern "C" {

uint32_t SimCounterCount(void) { return sim::kCounterCount; }
const char* SimCounterName(uint32_t c) { return c < sim::kCounterCount ? sim::kCounterNames[c] : nullptr; }
uint64_t SimCounterValue(uint32_t c) {
    // An index past the end gives 0, the same as a counter that has counted nothing;
    // SimCounterCount tells them apart.
    return c < sim::kCounterCount ? Board::Instance().Count().Get(static_cast<sim::Counter>(c)) : 0;
}
int SimCounterByName(const char* name) {
    // The null test in the loop condition sends a null name straight to -1, before strcmp could
    // read it.
    for (uint32_t c = 0; name && c < sim::kCounterCount; ++c)
        if (std::strcmp(sim::kCounterNames[c], name) == 0) return static_cast<int>(c);
    return -1;
}
void SimResetCounters(void) { Board::Instance().Count().Reset(); }

}  // extern "C"
