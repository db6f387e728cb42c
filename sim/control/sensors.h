/* The board's sensors behind the monitor window 0xA00-0xAFF (answered by
   sim/control_sensors.cpp). Functions that take an index return 0, or -1 for
   an index the board does not have. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

/* Temperature sensors: 0 CPU, 1 CPU package, 2 motherboard, 3 VRM thermistor */
enum { SIM_SENSOR_CPU, SIM_SENSOR_CPU_PACKAGE, SIM_SENSOR_MOTHERBOARD, SIM_SENSOR_VRM };
/* Supply rails: 0 CPU core, 1 +12V, 2 +5V, 3 +3.3V, 4 memory controller, 5 CPU system agent */
enum {
    SIM_MONITOR_RAIL_VCORE,
    SIM_MONITOR_RAIL_12V,
    SIM_MONITOR_RAIL_5V,
    SIM_MONITOR_RAIL_3V3,
    SIM_MONITOR_RAIL_MEMORY_CONTROLLER,
    SIM_MONITOR_RAIL_SYSTEM_AGENT
};

SIM_API int SimSensorSetTemperature(uint32_t sensor, int32_t celsius); /* kept within -128..127 */
SIM_API int32_t SimSensorTemperature(uint32_t sensor);
/* Holds the rail itself (before its divider) at a level until the board is next built, whatever
   the device driving it delivers */
SIM_API int SimSensorSetRail(uint32_t rail, uint32_t millivolts);
/* The rail as its pin senses it now: the level held, else what its regulator delivers */
SIM_API uint32_t SimSensorRail(uint32_t rail);
/* The tachometer divisor the monitor applies to a fan input (pulses per turn it assumes; default 2) */
SIM_API int SimSensorSetTachDivisor(uint32_t tach, uint32_t divisor);
/* A window register as it reads now, without the latch of a tachometer's low byte */
SIM_API uint8_t SimMonitorWindowPeek(uint8_t reg);

SIM_DECLS_END
