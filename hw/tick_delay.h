// The millisecond delay of the overclocking mailbox and the SMBus engine.
// It sleeps rather than spinning on the tick count, so a mailbox command's
// waits leave the core to others, but it does not trust the sleep: an OS
// may end a sleep shorter than its timer period early, and the mailbox's
// read-back gap and 1 ms steps must not shrink with it. The tick count,
// read before and after, decides: the delay ends once the count has moved
// on by more than the milliseconds asked. On a count of 1 ms granularity a
// difference of n proves only that more than n − 1 ms passed, n + 1 that n
// did. A sleep that lasted its time is checked with the one read after it;
// where the count shows only n then (the sleep ended before the next tick),
// the delay sleeps 1 ms more and reads again.
#pragma once
#include <cstdint>

namespace hw {

void TickDelay(uint32_t milliseconds);

}  // namespace hw
