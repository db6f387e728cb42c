/* The simulated driver's reads as a faulty driver may answer them: the read of
   the chosen port (GetPortVal, any width) or MSR (KESMO_ReadMSR) reaches the
   device but leaves the caller's output as it was. One port and one MSR at a
   time; a board selection ends both (answered by sim/control_driver.cpp). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API void SimDriverLeavePortReadUnwritten(uint16_t port);
SIM_API void SimDriverLeaveMsrReadUnwritten(uint32_t index);
SIM_API void SimDriverWriteEveryRead(void); /* ends both */

SIM_DECLS_END
