#include "sim/port_bus.h"

namespace sim {

uint32_t SizeMask(unsigned size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

void PortBus::Attach(uint16_t first, uint16_t last, PortDevice* device) {
    ranges_.push_back(Range{first, last, device});
}

PortDevice* PortBus::Find(uint16_t port) const {
    for (const auto& r : ranges_)
        if (port >= r.first && port <= r.last) return r.device;
    return nullptr;
}

void PortBus::Record(const PortAccess& access) {
    if (log_.size() == kLogCapacity) log_.pop_front();
    log_.push_back(access);
}

uint32_t PortBus::In(uint16_t port, unsigned size, uint64_t nowUs) {
    counters_.Add(Counter::PortRead);
    PortDevice* device = Find(port);
    const uint32_t value = (device ? device->In(port, size) : 0xFFFFFFFFu) & SizeMask(size);
    Record(PortAccess{nowUs, port, static_cast<uint8_t>(size), false, value});
    return value;
}

void PortBus::Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage* registers,
                  uint64_t nowUs) {
    counters_.Add(Counter::PortWrite);
    value &= SizeMask(size);
    Record(PortAccess{nowUs, port, static_cast<uint8_t>(size), true, value});
    if (PortDevice* device = Find(port)) device->Out(port, value, size, registers);
}

}  // namespace sim
