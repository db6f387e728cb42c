// The processor's model-specific registers: plain values, or a handler for
// registers with behaviour (the overclocking mailbox, energy counters).
#pragma once
#include <cstdint>
#include <map>

namespace sim {

class MsrDevice {
public:
    virtual ~MsrDevice() = default;
    virtual uint64_t Read(uint32_t index) = 0;
    virtual void Write(uint32_t index, uint64_t value) = 0;
};

class MsrFile {
public:
    void Attach(uint32_t index, MsrDevice* device) { devices_[index] = device; }
    void Set(uint32_t index, uint64_t value) { values_[index] = value; }
    void Clear() {
        values_.clear();
        devices_.clear();
        refusedWrites_ = 0;
    }

    // Unknown registers read as 0 and swallow writes, as the driver reports them.
    uint64_t Read(uint32_t index);
    void Write(uint32_t index, uint64_t value);
    bool Has(uint32_t index) const { return values_.count(index) || devices_.count(index); }

    // A write the processor faults on (reserved bits set): the register keeps its value.
    void RefuseWrite() { ++refusedWrites_; }
    uint64_t RefusedWrites() const { return refusedWrites_; }

private:
    uint64_t refusedWrites_ = 0;
    std::map<uint32_t, uint64_t> values_;
    std::map<uint32_t, MsrDevice*> devices_;
};

}  // namespace sim
