/* SMIs raised on port 0xB2 with the register image of each (the last 65536). */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint32_t SimSmiLogCount(void);
SIM_API int SimSmiLogEntry(uint32_t index, uint8_t* command, uint32_t registers[7]); /* 0 ok, -1 past the end */
SIM_API void SimClearSmiLog(void);

SIM_DECLS_END
