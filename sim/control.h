/* Control API of the simulated board: pick a board, inject faults, read the
   counters, the trace and the port log, save and load the board's state.
   Exported by the simulated driver (libKESMO.so, KESMO.dll) beside the driver
   operations; plain C with the default calling convention. */
#pragma once
#include <stdint.h>

#include "platform/callconv.h"
#include "sim/control/faults_checked.h"
#include "sim/control/state_image.h"

#if defined(KESMO_BUILDING_DRIVER)
#define SIM_API KEXPORT
#else
#define SIM_API KIMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Boards */
SIM_API int SimSelectBoard(const char* name); /* fresh board of that profile; 0, or -1 for an unknown name */
SIM_API void SimResetBoard(void);             /* fresh board of the current profile */
SIM_API const char* SimBoardName(void);
SIM_API uint32_t SimBoardCount(void);
SIM_API const char* SimBoardNameAt(uint32_t index);        /* null past the end */
SIM_API const char* SimBoardDescriptionAt(uint32_t index); /* null past the end */

/* Counters (names as listed by SimCounterName) */
SIM_API uint32_t SimCounterCount(void);
SIM_API const char* SimCounterName(uint32_t counter);
SIM_API uint64_t SimCounterValue(uint32_t counter);
SIM_API int SimCounterByName(const char* name); /* -1 when unknown */
SIM_API void SimResetCounters(void);

/* Physical memory */
SIM_API uint32_t SimOpenMappingCount(void);
SIM_API uint32_t SimLiveAllocationCount(void);
SIM_API void SimInjectMapFailure(uint64_t start, uint64_t length);
SIM_API void SimClearMapFailures(void);
SIM_API int SimReadPhys(uint64_t address, void* buffer, uint32_t length);        /* 0 ok, -1 unmapped */
SIM_API int SimWritePhys(uint64_t address, const void* buffer, uint32_t length); /* 0 ok, -1 unmapped */

/* MSRs, without counting */
SIM_API uint64_t SimReadMsr(uint32_t index);
SIM_API void SimWriteMsr(uint32_t index, uint64_t value);

/* Virtual time */
SIM_API uint64_t SimVirtualTimeUs(void);

/* Trace lines given to OutputDebugStringA */
SIM_API uint32_t SimTraceLineCount(void);
SIM_API const char* SimTraceLine(uint32_t index); /* null past the end */
SIM_API void SimClearTrace(void);
SIM_API void SimSetTraceEcho(int on); /* also copy each line to stderr as it arrives */

/* Port access log */
typedef struct SimPortAccess {
    uint64_t timeUs;
    uint32_t value;
    uint16_t port;
    uint8_t size;
    uint8_t write; /* 1 for a write */
} SimPortAccess;
SIM_API uint32_t SimPortLogCount(void);
SIM_API int SimPortLogEntry(uint32_t index, SimPortAccess* out); /* 0 ok, -1 past the end */
SIM_API void SimClearPortLog(void);

/* Fault layer; kinds as listed by SimFaultName */
SIM_API uint32_t SimFaultKindCount(void);
SIM_API const char* SimFaultName(uint32_t kind);
SIM_API void SimSeedFaults(uint32_t seed);
SIM_API void SimArmFault(uint32_t kind, uint32_t skip, uint32_t count);
SIM_API void SimArmRandomFault(uint32_t kind, uint32_t perMille);
SIM_API void SimClearFaults(void);
SIM_API uint64_t SimFaultsInjected(uint32_t kind);

/* Segment callbacks received */
SIM_API uint32_t SimSegmentCallbackCount(void);
/* Called for every segment callback as it arrives, with the callback value and the 17-byte record
   (answered by sim/control_romflash.cpp). One listener at a time; a null function removes it, and so
   does selecting or resetting the board. */
typedef void (*SimSegmentListenerFn)(void* context, uint32_t callbackValue, const uint8_t record[17]);
SIM_API void SimSetSegmentListener(SimSegmentListenerFn listener, void* context);
SIM_API int SimSegmentRecordAt(uint32_t index, void* record); /* copies the 17-byte record; 0 ok, -1 past the end */

/* Firmware: the FACS global lock, the firmware's use of it, and fields of UEFI variables
   (name in ASCII, GUID as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", field of 1 to 4 bytes) */
SIM_API uint32_t SimGlobalLockWord(void);
SIM_API void SimSetGlobalLockWord(uint32_t word);
SIM_API int SimFirmwareHoldGlobalLock(uint32_t sleeps); /* 1 taken, 0 the OS owns it (marked pending) */
SIM_API uint32_t SimPm1Status(void);                    /* status word | enable word << 16 */
SIM_API int SimReadVariableField(const char* name, const char* guid, uint32_t offset, uint32_t size,
                                 uint32_t* value); /* 0 ok, -1 no such variable or field */
SIM_API int SimWriteVariableField(const char* name, const char* guid, uint32_t offset, uint32_t size,
                                  uint32_t value); /* 0 ok, -1 no such variable or field */
SIM_API int SimVariableSize(const char* name, const char* guid); /* bytes, -1 no such variable */

/* State of the devices that keep any (flash, variables); written atomically */
SIM_API int SimSaveState(const char* path); /* 0 ok, -1 failed */
SIM_API int SimLoadState(const char* path); /* 0 ok, -1 missing or malformed */
SIM_API void SimPowerCycle(void);           /* off and on: devices afresh, flash, variables and CMOS kept */

/* ---- Flash chip, flash and secure-flash services, variable mailbox, CMOS, diagnostic ports ----
   (answered by sim/control_flash.cpp) */

/* Flash chip contents, without cost, counting or faults; offsets within the 32 MiB part */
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

/* Secure-flash service: requests 0 capability, 1 capsule piece, 2 verification */
SIM_API void SimSecureFlashRefuse(uint32_t request, int refuse);
typedef struct SimSecureFlashStats {
    uint32_t capabilityQueries, piecesLoaded, piecesRefused, verifications, verificationsAccepted;
    uint32_t lastPolicy, lastVerifySize;
    uint64_t bytesLoaded;
} SimSecureFlashStats;
SIM_API int SimSecureFlashStatistics(SimSecureFlashStats* out); /* 0 ok */

/* Whole UEFI variables of the BIOS's store (GUID in the EFI byte layout, name in ASCII), and the mailbox */
SIM_API int SimGetVariableData(const char* name, const uint8_t guid[16], void* data, uint32_t* size,
                               uint32_t* attributes); /* 0 ok, -1 missing, -2 buffer too small (*size set) */
SIM_API void SimSetVariableData(const char* name, const uint8_t guid[16], const void* data, uint32_t size,
                                uint32_t attributes); /* size 0 deletes */
SIM_API void SimMailboxUnanswered(int on);               /* leave every mailbox request unanswered */
SIM_API uint32_t SimMailboxRequestCount(void);

/* CMOS RAM (index 0..127) and the latching diagnostic ports 0x80 and 0xE0 */
SIM_API uint8_t SimCmosRead(uint8_t index);
SIM_API void SimCmosWrite(uint8_t index, uint8_t value);
SIM_API uint32_t SimPortHistoryCount(uint16_t port);
SIM_API int SimPortHistoryAt(uint16_t port, uint32_t index); /* the byte, or -1 past the end */
SIM_API void SimClearPortHistory(uint16_t port);

/* Segment callbacks: the 17-byte record of the index-th call */

/* SMIs raised on port 0xB2 with the register image of each (the last 65536) */
SIM_API uint32_t SimSmiLogCount(void);
SIM_API int SimSmiLogEntry(uint32_t index, uint8_t* command, uint32_t registers[7]); /* 0 ok, -1 past the end */
SIM_API void SimClearSmiLog(void);

/* AllocatePhysMemory hands out blocks above 4 GiB (meaningful to 64-bit callers only) */
SIM_API void SimAllocateAbove4G(int on);

#ifdef __cplusplus
}
#endif
