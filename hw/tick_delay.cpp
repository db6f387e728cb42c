#include "hw/tick_delay.h"

#include "platform/os.h"

namespace hw {
namespace {

// A longer delay could not be told from a wrapped tick count.
constexpr uint32_t kLongestDelayMs = 0xFFFFFFFE;

}  // namespace

void TickDelay(uint32_t milliseconds) {
    if (milliseconds == 0) return;
    if (milliseconds > kLongestDelayMs) milliseconds = kLongestDelayMs;
    const uint32_t start = os::GetTickCount();
    uint32_t sleep = milliseconds;
    for (;;) {
        os::Sleep(sleep);
        // Unsigned difference: a count that wrapped past 0xFFFFFFFF meanwhile still gives the ticks passed.
        const uint32_t elapsed = os::GetTickCount() - start;
        if (elapsed > milliseconds) return;
        sleep = milliseconds - elapsed + 1;
    }
}

}  // namespace hw
