// Port 0x80: the POST code display latches each byte written.
#include "sim/port_latch.h"

namespace sim {
class PostCodePort : public PortLatch {
public:
    PostCodePort() : PortLatch(0x80) {}
    const char* Name() const override { return "post-code-port"; }
};
}  // namespace sim

using sim::PostCodePort;
SIM_DEVICE(PostCodePort, 3);
