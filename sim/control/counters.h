/* Access counters of the board (names as listed by SimCounterName). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint32_t SimCounterCount(void);
SIM_API const char* SimCounterName(uint32_t counter);
SIM_API uint64_t SimCounterValue(uint32_t counter);
SIM_API int SimCounterByName(const char* name); /* -1 when unknown */
SIM_API void SimResetCounters(void);

SIM_DECLS_END
