// Busy wait on the system millisecond tick count, used by the overclocking
// mailbox and the SMBus engine. It never sleeps: with the usual tick
// granularity a 1 ms delay lasts up to one tick period.
#pragma once
#include <cstdint>

namespace hw {

void TickDelay(uint32_t milliseconds);

}  // namespace hw
