/* The board's virtual clock. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint64_t SimVirtualTimeUs(void);
/* The OS's side of the clock, as the board profile sets it at selection: the tick count GetTickCount
   answers from now on (it counts up and wraps at 2^32), and how many microseconds early every Sleep
   ends (a sleep shorter than that ends at once). */
SIM_API void SimSetTickCount(uint32_t ticks);
SIM_API void SimSetSleepShortfallUs(uint32_t microseconds);

SIM_DECLS_END
