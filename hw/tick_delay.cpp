#include "hw/tick_delay.h"

#include "platform/os.h"

namespace hw {

void TickDelay(uint32_t milliseconds) {
    // Counting the elapsed ticks (rather than comparing with now + ms) keeps
    // the wait right when the 32-bit tick count wraps, every 49.7 days.
    const uint32_t start = os::GetTickCount();
    while (os::GetTickCount() - start <= milliseconds) os::Sleep(1);
}

}  // namespace hw
