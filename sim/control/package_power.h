/* The processor package's power: what the package draws (the energy counter
   advances at it with the board's clock), the counter itself, and the limits
   the processor holds the package to. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API void SimSetPackagePowerMilliwatts(uint32_t milliwatts);
SIM_API uint32_t SimPackagePowerMilliwatts(void);
SIM_API void SimSetPackageEnergyCounter(uint32_t counts); /* no effect on a stuck counter */
/* Another processor's fused facts: MSR 0x606 (units) and 0x614 (power information), read-only to software. */
SIM_API void SimSetPackagePowerUnits(uint64_t value);
SIM_API void SimSetPackagePowerInfo(uint64_t value);
/* The programmed limits clamped to the processor's minimum and maximum power; 0 when disabled. Writes to
   a locked limit register, to its reserved bits or to the read-only registers fault: they are counted by
   SimCpuRefusedMsrWrites. */
SIM_API uint32_t SimPackagePl1InForceMilliwatts(void);
SIM_API uint32_t SimPackagePl2InForceMilliwatts(void);

SIM_DECLS_END
