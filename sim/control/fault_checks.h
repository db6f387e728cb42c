/* How often the devices asked the fault layer whether to misbehave, per
   kind, armed or not, since the board was built or the faults were last
   cleared: the positions a fault of that kind can take in what ran. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint64_t SimFaultChecksMade(uint32_t kind); /* 0 for an unknown kind */

SIM_DECLS_END
