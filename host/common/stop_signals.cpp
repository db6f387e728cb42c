#include "host/common/stop_signals.h"

#include <csignal>

namespace host {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    if (stopSignal == 0) stopSignal = signal;
}

#if defined(SIGHUP)
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM};
#endif

}  // namespace

void CatchStopSignals() {
#if defined(_WIN32)
    for (int s : kStopSignals) std::signal(s, OnStopSignal);
#else
    // Restarted calls: a signal between two writes of the output must not make one of them fail.
    // Once only, as on Windows: a second signal ends the tool at once (its state file is still whole).
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaction(s, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
#endif
}

int StopSignal() { return stopSignal; }

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#if defined(SIGHUP)
    case SIGHUP: return "SIGHUP";
#endif
    default: return "signal " + std::to_string(signal);
    }
}

}  // namespace host
