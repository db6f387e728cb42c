// The I/O port bus: a handler for each decoded port and a log of every access.
// Busy waits read a port hundreds of times a transaction, so an access is a
// table look-up and a store into a log that keeps its storage.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hw/kesmo.h"
#include "sim/core/counters.h"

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

constexpr uint32_t SizeMask(unsigned size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

// The last kCapacity accesses, oldest first. Past the capacity each access takes the oldest one's
// place; clearing keeps the storage, so a fresh board logs without allocating.
class PortLog {
public:
    static constexpr size_t kCapacity = 1u << 20;

    void Add(const PortAccess& access) {
        if (entries_.size() < kCapacity) {
            entries_.push_back(access);
            return;
        }
        entries_[oldest_] = access;
        oldest_ = (oldest_ + 1) % kCapacity;
    }
    size_t size() const { return entries_.size(); }
    const PortAccess& operator[](size_t i) const { return entries_[(oldest_ + i) % kCapacity]; }
    void clear() {
        entries_.clear();
        oldest_ = 0;
    }

private:
    std::vector<PortAccess> entries_;
    size_t oldest_ = 0;  // index of the oldest entry once the log is full
};

class PortBus {
public:
    static constexpr size_t kLogCapacity = PortLog::kCapacity;  // oldest entries drop beyond this

    explicit PortBus(Counters& counters) : counters_(counters) {}

    // Where ranges overlap, the device attached first answers.
    void Attach(uint16_t first, uint16_t last, PortDevice* device);
    void Clear() {
        devices_.fill(nullptr);
        log_.clear();
    }

    // Reads of a port no device decodes float high.
    uint32_t In(uint16_t port, unsigned size, uint64_t nowUs) {
        counters_.Add(Counter::PortRead);
        PortDevice* device = devices_[port];
        const uint32_t value = (device ? device->In(port, size) : 0xFFFFFFFFu) & SizeMask(size);
        log_.Add(PortAccess{nowUs, port, static_cast<uint8_t>(size), false, value});
        return value;
    }
    void Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage* registers, uint64_t nowUs) {
        counters_.Add(Counter::PortWrite);
        value &= SizeMask(size);
        log_.Add(PortAccess{nowUs, port, static_cast<uint8_t>(size), true, value});
        if (PortDevice* device = devices_[port]) device->Out(port, value, size, registers);
    }

    const PortLog& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    Counters& counters_;
    std::array<PortDevice*, 0x10000> devices_{};  // by port number; null where nothing decodes
    PortLog log_;
};

}  // namespace sim
