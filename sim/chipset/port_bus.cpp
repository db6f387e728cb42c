/*
 * Fills the port table, leaving ports that are already claimed alone.
 */
#include "sim/chipset/port_bus.h"

namespace sim {

void PortBus::Attach(uint16_t first, uint16_t last, PortDevice* device) {
    // A 16-bit counter would wrap and loop forever when last is 0xFFFF.
    for (uint32_t port = first; port <= last; ++port)
        if (devices_[port] == nullptr) devices_[port] = device;
}

}  // namespace sim
