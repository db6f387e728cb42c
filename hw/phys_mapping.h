// One mapping of physical memory through the driver, released when it goes
// out of scope, so that every path of an operation unmaps what it mapped.
// An address of 0 (taken from a firmware table) is never mapped.
#pragma once
#include <cstdint>

#include "hw/kesmo.h"
#include "platform/little_endian.h"

namespace hw {

class PhysMapping {
public:
    PhysMapping(KesmoPhysAddr address, uint32_t length) {
        if (address != 0 && length != 0) linear_ = MapPhysToLin(address, length, &handle_);
    }
    ~PhysMapping() {
        if (linear_ != nullptr) UnmapPhysicalMemory(handle_, linear_);
    }
    PhysMapping(const PhysMapping&) = delete;
    PhysMapping& operator=(const PhysMapping&) = delete;

    explicit operator bool() const { return linear_ != nullptr; }
    uint8_t* Bytes() const { return linear_; }
    // Unaligned little-endian word; the caller keeps `offset` + 4 inside the mapping.
    uint32_t U32(uint32_t offset) const { return le::Load32(linear_ + offset); }

private:
    KesmoHandle handle_ = 0;
    uint8_t* linear_ = nullptr;
};

}  // namespace hw
