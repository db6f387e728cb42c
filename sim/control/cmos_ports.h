/* CMOS RAM (index 0..127) and the latching diagnostic ports 0x80 and 0xE0. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint8_t SimCmosRead(uint8_t index);
SIM_API void SimCmosWrite(uint8_t index, uint8_t value);
SIM_API uint32_t SimPortHistoryCount(uint16_t port);
SIM_API int SimPortHistoryAt(uint16_t port, uint32_t index); /* the byte, or -1 past the end */
SIM_API void SimClearPortHistory(uint16_t port);

SIM_DECLS_END
