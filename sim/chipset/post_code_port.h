// Port 0x80: the POST code display latches each byte written.
#pragma once
#include "sim/chipset/port_latch.h"

namespace sim {

class PostCodePort : public PortLatch {
public:
    PostCodePort() : PortLatch(0x80) {}
    const char* Name() const override { return "post-code-port"; }
};

}  // namespace sim
