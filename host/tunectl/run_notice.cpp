/*
 * Warns on stderr when a set or a real apply ran on a board that no state file will keep.
 */
#include "host/tunectl/run_notice.h"

#include <iostream>

void TellChangeLastsThisRun(const ToolContext& context, int exitCode) {
    const TunectlOptions& o = context.options;
    // Only the usage exit silences it; a run ending in kExitItemFailed still gets the notice.
    if (!o.common.stateFile.empty() || exitCode == kExitUsage) return;
    const bool changes = context.Is(TunectlCommand::Set) || (context.Is(TunectlCommand::Apply) && !o.dryRun);
    if (!changes) return;
    std::cerr << "tunectl: no --state (or TUNECTL_STATE) was given, so the change lasts only for this run: the "
                 "next tunectl starts a fresh board\n";
}
