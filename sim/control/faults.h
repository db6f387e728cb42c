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

SIM_DECLS_END
