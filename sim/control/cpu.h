/* Control of the simulated processor: its overclocking mailbox (settings per
   domain, the words behind the other commands, the commands it ran) and the
   MSR writes it refused. Plain C, exported beside sim/control.h. */
#pragma once
#include <stdint.h>

#include "platform/callconv.h"

#if defined(KESMO_BUILDING_DRIVER)
#define SIM_API KEXPORT
#else
#define SIM_API KIMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Domains 0 cores, 1 graphics, 2 cache, 4 system agent, 5 L2. Settings packed as the mailbox carries
   them: ratio 7:0, target 19:8 (1/1024 V), mode 20, offset 31:21 (signed, 1/1024 V). */
SIM_API int SimCpuVfSettings(uint32_t domain, uint32_t* packed);     /* 0 ok, -1 no such domain */
SIM_API int SimCpuSetVfSettings(uint32_t domain, uint32_t packed);   /* 0 ok, -1 no such domain */
SIM_API int SimCpuSetCapability(uint32_t domain, uint32_t capability); /* reply of command 0x01 */
SIM_API uint32_t SimCpuFivrWord(void);
SIM_API uint32_t SimCpuAvxWord(void);
SIM_API void SimCpuSetAvxWord(uint32_t word);
SIM_API uint32_t SimCpuBaseClockKhz(void);
SIM_API void SimCpuSetBaseClockKhz(uint32_t khz);
/* The extremes of what the processor was asked to apply since the board was built */
SIM_API uint32_t SimCpuLargestVoltageTarget(void); /* 1/1024 V */
SIM_API int32_t SimCpuLargestVoltageOffset(void);  /* 1/1024 V */
SIM_API int32_t SimCpuSmallestVoltageOffset(void); /* 1/1024 V */
SIM_API uint32_t SimCpuLargestBaseClockKhz(void);
/* MSR writes the processor faulted on (reserved bits set) */
SIM_API uint64_t SimCpuRefusedMsrWrites(void);

/* Commands the mailbox ran, in order (the first 65536 since the last clear) */
typedef struct SimOcMailboxCommand {
    uint64_t timeUs;
    uint32_t data;
    uint8_t command, domain, subIndex, completion;
} SimOcMailboxCommand;
SIM_API uint32_t SimOcMailboxLogCount(void);
SIM_API int SimOcMailboxLogEntry(uint32_t index, SimOcMailboxCommand* out); /* 0 ok, -1 past the end */
SIM_API void SimClearOcMailboxLog(void);

#ifdef __cplusplus
}
#endif
