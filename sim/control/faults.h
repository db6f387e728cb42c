/* The seeded fault layer; kinds as listed by SimFaultName. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint32_t SimFaultKindCount(void);
SIM_API const char* SimFaultName(uint32_t kind);
SIM_API void SimSeedFaults(uint32_t seed);
SIM_API void SimArmFault(uint32_t kind, uint32_t skip, uint32_t count);
SIM_API void SimArmRandomFault(uint32_t kind, uint32_t perMille);
SIM_API void SimClearFaults(void);
SIM_API uint64_t SimFaultsInjected(uint32_t kind);

/* How often the devices asked the fault layer whether to misbehave, per
   kind, armed or not, since the board was built or the faults were last
   cleared: the positions a fault of that kind can take in what ran. */
SIM_API uint64_t SimFaultChecksMade(uint32_t kind); /* 0 for an unknown kind */

/* Which fault kinds a device of the board asks for: a kind that nothing asks
   for can be armed but never fires, so tools refuse it. */
SIM_API int SimFaultKindChecked(uint32_t kind); /* 1 when a device asks for it, 0 when none does or unknown */
SIM_API const char* SimFaultKindDevice(uint32_t kind); /* the device that asks, or null */

SIM_DECLS_END
