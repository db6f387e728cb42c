// What the simulated operating system's kernel answers by name, in either build: the
// firmware-table service, which older systems lack (a profile can take it away).
#pragma once

namespace sim {

// True when the simulated kernel decides what a lookup of `name` finds; `*proc` then holds it
// (null for a service this board's OS lacks). False for a name it leaves to the system.
bool SimulatedKernelProc(const char* name, void** proc);

}  // namespace sim
