/* The board's virtual clock. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint64_t SimVirtualTimeUs(void);

SIM_DECLS_END
