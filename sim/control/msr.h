/* The processor's MSR file, read and written without counting. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint64_t SimReadMsr(uint32_t index);
SIM_API void SimWriteMsr(uint32_t index, uint64_t value);

SIM_DECLS_END
