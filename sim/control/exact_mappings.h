/* Exact mappings: every mapping of physical memory handed out as storage of
   its own, exactly as long as the mapping, so that the address sanitizer
   catches any access outside it (written bytes reach the board when it is
   unmapped). Until the board is reset or rebuilt. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API void SimExactMappings(int on);

SIM_DECLS_END
