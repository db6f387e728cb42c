/*
 * Attaches the devices in table order and finds a diagnostic latch by port.
 */
#include "sim/core/machine.h"

namespace sim {

void Machine::Attach(Board& board) {
    for (Device* device : devices_) device->Attach(board);
}

PortLatch* Machine::PortLatchAt(uint16_t port) {
    // The casts give the braced list one element type, which deduction needs.
    for (PortLatch* latch : {static_cast<PortLatch*>(&debugPort), static_cast<PortLatch*>(&postCodes)})
        if (latch->Port() == port) return latch;
    return nullptr;
}

}  // namespace sim
