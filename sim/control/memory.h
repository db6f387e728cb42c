/* Physical memory: mappings and allocations left open, injected mapping
   failures, reads and writes without cost or counting. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint32_t SimOpenMappingCount(void);
SIM_API uint32_t SimLiveAllocationCount(void);
SIM_API void SimInjectMapFailure(uint64_t start, uint64_t length);
SIM_API void SimClearMapFailures(void);
SIM_API int SimReadPhys(uint64_t address, void* buffer, uint32_t length);        /* 0 ok, -1 unmapped */
SIM_API int SimWritePhys(uint64_t address, const void* buffer, uint32_t length); /* 0 ok, -1 unmapped */

/* AllocatePhysMemory hands out blocks above 4 GiB (meaningful to 64-bit callers only) */
SIM_API void SimAllocateAbove4G(int on);

SIM_DECLS_END
