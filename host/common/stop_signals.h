// The signals that ask a tool to stop (SIGINT, SIGTERM, SIGHUP) are noted
// instead of ending the process on the spot, so that the tool ends between
// its steps with its files whole: a watch ends as it would after its last
// sample, any other command ends without saving the board state. SIGPIPE is
// ignored: a closed output shows as a write that fails, which the tool handles.
// A second stop signal ends the tool on the spot.
#pragma once
#include <string>

namespace host {

// Takes the signals over; the first thing a tool does, so that none arrives before.
void CatchStopSignals();
// The signal that asked to stop, 0 while none has.
int StopSignal();
// "SIGTERM" and so on.
std::string SignalName(int signal);
// A tool stopped by `signal` exits with 128 + its number, as the shell reports a process it ended.
inline int StoppedExitCode(int signal) { return 128 + signal; }

}  // namespace host
