/* The fan headers, their controllers and the fans on their tachometer inputs
   (answered by sim/control_fans.cpp). Headers: 0 CPU fan, 1-4 chassis fans 1-4,
   5 pump. Tachometer inputs: 0 CPU fan, 1 CPU OPT fan, 2-4 chassis fans 1-3,
   5 pump, 6 chassis fan 4. -1 for an index the board does not have. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API int SimFanDuty(uint32_t header);      /* percent the controller drives now */
SIM_API int SimFanDriveMode(uint32_t header); /* the sense pad's line: 1 PWM, 0 DC */
/* The fan on a tachometer input: speed at full duty (0: no fan) and pulses per turn */
SIM_API int SimFanSet(uint32_t tach, uint32_t maxRpm, uint32_t pulsesPerRevolution);
SIM_API int SimFanRpm(uint32_t tach); /* what the fan turns at now */

SIM_DECLS_END
