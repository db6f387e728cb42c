/* Whose the FACS global lock is: the firmware's own hold (by its SMI handlers)
   apart from the operating system's, which both show as the owned bit. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API int SimFirmwareOwnsGlobalLock(void); /* 1 while the firmware holds the lock */
SIM_API uint32_t SimGlobalLockWordAddress(void); /* physical address of the FACS lock word */

SIM_DECLS_END
