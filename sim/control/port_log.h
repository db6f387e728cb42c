/* Every port access, in order. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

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

SIM_DECLS_END
