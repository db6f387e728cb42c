/* The SMBus host controller and the devices on the bus (answered by sim/control_smbus.cpp). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

/* A device's register (7-bit address), without bus traffic: 16 bits wide on the
   input-rail regulator, 8 bits on the others. 0 ok, -1 no device answers there */
SIM_API int SimSmbusPeek(uint8_t address, uint8_t reg, uint32_t* value);
SIM_API int SimSmbusPoke(uint8_t address, uint8_t reg, uint32_t value);

/* The firmware takes the controller's in-use semaphore for that many milliseconds of board time
   (0xFFFFFFFF: it never lets go); with midTransaction its own transaction keeps the controller
   busy all that time. -1 when the board has no controller */
SIM_API int SimSmbusFirmwareHold(uint32_t milliseconds, int midTransaction);

typedef struct SimSmbusStats {
    uint32_t transactions;     /* started, by any agent */
    uint32_t acknowledged;
    uint32_t notAcknowledged;
    uint32_t busErrors;
    uint32_t lostCompletions;
    uint32_t collisions;       /* register writes made while a transaction was running */
    uint16_t base;             /* the I/O base it decodes, 0 for none */
    uint8_t hostStatus;        /* as it reads now (without taking the semaphore) */
    uint8_t auxControl;
} SimSmbusStats;
SIM_API int SimSmbusStatistics(SimSmbusStats* out); /* 0 ok, -1 no controller */

SIM_DECLS_END
