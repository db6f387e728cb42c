// Without a state file the board lives as long as one run: a change that a
// set or an apply made is gone in the next, which the tool says once.
#pragma once
#include "host/tunectl/tool_context.h"

// On stderr, once, after a set or an apply (not a dry run, not a refused profile) without --state.
void TellChangeLastsThisRun(const ToolContext& context, int exitCode);
