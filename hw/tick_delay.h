// The millisecond delay of the overclocking mailbox and the SMBus engine.
// It sleeps rather than spinning on the tick count, so a mailbox command's
// waits leave the core to others, but it does not trust the sleep: an OS
// may end a sleep shorter than its timer period early, and the mailbox's
// read-back gap and 1 ms steps must not shrink with it. The tick count,
// read before and after, decides: the delay ends once the count has moved
// on by more than the given milliseconds. With a count of 1 ms granularity
// a difference of exactly n can mean as little as n − 1 ms and a fraction,
// a difference of n + 1 at least n ms; so a sleep that ended on time costs
// one tick read and, where it ended short of the next tick, one more sleep
// of the remaining millisecond.
#pragma once
#include <cstdint>

namespace hw {

void TickDelay(uint32_t milliseconds);

}  // namespace hw
