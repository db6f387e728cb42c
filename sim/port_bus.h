// The I/O port bus: handlers by port range and a log of every access.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "hw/kesmo.h"
#include "sim/counters.h"

namespace sim {

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint32_t In(uint16_t port, unsigned size) = 0;
    // `registers` is the image of SetPortValReg, or null for a plain SetPortVal.
    virtual void Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage* registers) = 0;
};

struct PortAccess {
    uint64_t timeUs;
    uint16_t port;
    uint8_t size;
    bool write;
    uint32_t value;
};

class PortBus {
public:
    static constexpr size_t kLogCapacity = 1u << 20;  // oldest entries drop beyond this

    explicit PortBus(Counters& counters) : counters_(counters) {}

    void Attach(uint16_t first, uint16_t last, PortDevice* device);
    void Clear() {
        ranges_.clear();
        log_.clear();
    }

    // Reads of a port no device decodes float high.
    uint32_t In(uint16_t port, unsigned size, uint64_t nowUs);
    void Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage* registers, uint64_t nowUs);

    const std::deque<PortAccess>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    struct Range {
        uint16_t first, last;
        PortDevice* device;
    };
    PortDevice* Find(uint16_t port) const;
    void Record(const PortAccess& access);

    Counters& counters_;
    std::vector<Range> ranges_;
    std::deque<PortAccess> log_;
};

uint32_t SizeMask(unsigned size);

}  // namespace sim
