/* Board profiles: which simulated board answers. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API int SimSelectBoard(const char* name); /* fresh board of that profile; 0, or -1 for an unknown name */
SIM_API void SimResetBoard(void);             /* fresh board of the current profile */
SIM_API const char* SimBoardName(void);
SIM_API uint32_t SimBoardCount(void);
SIM_API const char* SimBoardNameAt(uint32_t index);        /* null past the end */
SIM_API const char* SimBoardDescriptionAt(uint32_t index); /* null past the end */

SIM_DECLS_END
