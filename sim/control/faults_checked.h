/* Which fault kinds of the fault layer a device of the board asks for: a kind
   that nothing asks for can be armed but never fires, so tools refuse it.
   Part of the simulated driver's control API (sim/control.h). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API int SimFaultKindChecked(uint32_t kind); /* 1 when a device asks for it, 0 when none does or unknown */
SIM_API const char* SimFaultKindDevice(uint32_t kind); /* the device that asks, or null */

SIM_DECLS_END
