// tunectl serve: the web console over the loaded plug-in, until a stop signal.
#pragma once
#include "host/tunectl/tool_context.h"

// The tool's exit status: 0 when stopped by a signal (the state saved), 2 when the server cannot
// listen or no token can be made.
int ServeCommand(ToolContext& context);
