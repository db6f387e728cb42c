/* State of the devices that keep any (flash, variables); written atomically. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API int SimSaveState(const char* path); /* 0 ok, -1 failed */
SIM_API int SimLoadState(const char* path); /* 0 ok, -1 missing or malformed */
SIM_API void SimPowerCycle(void);           /* off and on: devices afresh, flash, variables and CMOS kept */

SIM_DECLS_END
