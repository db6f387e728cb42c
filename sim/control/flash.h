/* The 32 MiB flash chip and the BIOS's flash service. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

/* Chip contents, without cost, counting or faults; offsets within the part */
SIM_API uint32_t SimFlashSize(void);
SIM_API int SimFlashRead(uint32_t offset, void* buffer, uint32_t length);        /* 0 ok, -1 out of range */
SIM_API int SimFlashWrite(uint32_t offset, const void* buffer, uint32_t length); /* sets the bytes as given */
SIM_API uint32_t SimFlashWindowDifferences(void); /* window bytes changed by writes that never reached the chip */

/* The flash service's view of the requests it served */
typedef struct SimFlashServiceStats {
    uint32_t begins, ends, reads, erases, writes, clearNv;
    uint32_t writesWithOption; /* write requests carrying option 0x80000000 */
    uint32_t lastOptions;
    uint32_t open; /* 1 between a begin and an end request */
} SimFlashServiceStats;
SIM_API int SimFlashServiceStatistics(SimFlashServiceStats* out); /* 0 ok */
/* Each request the flash service served, in order (the first 2^20): sub-function, options, offset,
   byte count and the status byte it answered */
typedef struct SimFlashRequest {
    uint32_t options, offset, count;
    uint8_t command, status;
} SimFlashRequest;
SIM_API uint32_t SimFlashRequestCount(void);
SIM_API int SimFlashRequestAt(uint32_t index, SimFlashRequest* out); /* 0 ok, -1 past the end */

SIM_DECLS_END
