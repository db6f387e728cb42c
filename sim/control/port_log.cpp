// Control functions of the log of port accesses.
#include "sim/control/port_log.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

uint32_t SimPortLogCount(void) { return static_cast<uint32_t>(Board::Instance().Ports().Log().size()); }
int SimPortLogEntry(uint32_t i, SimPortAccess* out) {
    const auto& log = Board::Instance().Ports().Log();
    // A refused index leaves the caller's structure untouched.
    if (i >= log.size() || out == nullptr) return -1;
    // The fields are passed by position, in the order of SimPortAccess, with the write flag turned
    // from a truth value into 1 or 0.
    const auto& a = log[i];
    *out = SimPortAccess{a.timeUs, a.value, a.port, a.size, static_cast<uint8_t>(a.write ? 1 : 0)};
    return 0;
}
void SimClearPortLog(void) { Board::Instance().Ports().ClearLog(); }

}  // extern "C"
