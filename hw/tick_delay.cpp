/*
 * Hands the whole wait to os::Sleep in one call.
 */
#include "hw/tick_delay.h"

#include "platform/os.h"

namespace hw {

void TickDelay(uint32_t milliseconds) { os::Sleep(milliseconds); }

}  // namespace hw
