// Port 0xE0: the BIOS's debug port; it latches each byte written.
#pragma once
#include "sim/chipset/port_latch.h"

namespace sim {

class DebugPortE0 : public PortLatch {
public:
    DebugPortE0() : PortLatch(0xE0) {}
    const char* Name() const override { return "debug-port-e0"; }
};

}  // namespace sim
