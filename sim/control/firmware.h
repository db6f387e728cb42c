/* The FACS global lock, the firmware's use of it, and the PM1 event block. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint32_t SimGlobalLockWord(void);
SIM_API void SimSetGlobalLockWord(uint32_t word);
SIM_API int SimFirmwareHoldGlobalLock(uint32_t sleeps); /* 1 taken, 0 the OS owns it (marked pending) */
SIM_API uint32_t SimPm1Status(void);                    /* status word | enable word << 16 */

SIM_DECLS_END
