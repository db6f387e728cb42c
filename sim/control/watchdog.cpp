// The watchdog's control functions.
#include <cstdint>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/control/watchdog.h"
#include "sim/superio/super_io.h"

using sim::Board;
using sim::SioWatchdog;
using sim::SuperIo;

namespace {
// The timer is part of the Super I/O device and is replaced with it when the board is rebuilt, so
// it is fetched again for each use.
SioWatchdog* Timer() {
    return &Board::Instance().Devices().superIo.Watchdog();
}
}  // namespace

extern "C" {

uint64_t SimWatchdogRemainingUs(void) { return Timer() ? Timer()->RemainingUs() : 0; }
uint32_t SimWatchdogResets(void) { return Timer() ? Timer()->Resets() : 0; }
uint64_t SimWatchdogResetTimeUs(uint32_t index) {
    if (!Timer()) return UINT64_MAX;
    const auto& times = Timer()->ResetTimesUs();
    // The list may be shorter than the count from SimWatchdogResets, since just the first resets
    // have their times kept.
    return index < times.size() ? times[index] : UINT64_MAX;
}

}  // extern "C"
