// The millisecond delay of the overclocking mailbox and the SMBus engine.
// It sleeps the whole wait in one call rather than spinning on the tick
// count: a mailbox command's 13 ms then leave the core to others, and the
// wait lasts what was asked. Polling the tick count (a millisecond or
// coarser) could only add up to a tick to every delay, a third more on a
// 1 ms mailbox poll.
#pragma once
#include <cstdint>

namespace hw {

void TickDelay(uint32_t milliseconds);

}  // namespace hw
