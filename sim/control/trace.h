/* Trace lines given to OutputDebugStringA. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

SIM_API uint32_t SimTraceLineCount(void);
SIM_API const char* SimTraceLine(uint32_t index); /* null past the end */
SIM_API void SimClearTrace(void);
SIM_API void SimSetTraceEcho(int on); /* also copy each line to stderr as it arrives */

SIM_DECLS_END
