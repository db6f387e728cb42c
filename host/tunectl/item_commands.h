// tunectl list, get and set: the registered items described, one read, one
// written. Each returns the tool's exit status.
#pragma once
#include "host/tunectl/tool_context.h"

int ListCommand(ToolContext& context);
int GetCommand(ToolContext& context);
int SetCommand(ToolContext& context);
