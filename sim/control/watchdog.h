/* The Super I/O's watchdog timer (answered by sim/watchdog_control.cpp): the
   countdown left and the board resets its time-outs have caused. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint64_t SimWatchdogRemainingUs(void); /* 0 while the timer is stopped */
SIM_API uint32_t SimWatchdogResets(void);      /* time-outs that reset the board */
/* Virtual time of the index-th reset (the first 256 are kept); UINT64_MAX past the last */
SIM_API uint64_t SimWatchdogResetTimeUs(uint32_t index);

SIM_DECLS_END
