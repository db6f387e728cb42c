// Waits on the system millisecond tick count, used by the overclocking
// mailbox and the SMBus engine. The wait sleeps in 1 ms steps rather than
// spinning, so a 12 ms mailbox command leaves the core to others; it ends
// once more than the given number of ticks have passed, which is at least
// that many milliseconds whatever the phase of the tick at the start.
#pragma once
#include <cstdint>

namespace hw {

void TickDelay(uint32_t milliseconds);

}  // namespace hw
