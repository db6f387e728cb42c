/*
 * Wraps the driver's memory, port and SMI calls; each buffer records what it holds, so that
 * release undoes exactly that.
 */
#include "flash/driver_calls.h"

namespace floq {

bool AcquireBuffer(PhysBuffer& b, uint32_t provided, uint32_t size, bool addressIn32Bits) {
    b = PhysBuffer{};
    if (provided != 0) {
        b.phys = provided;
    } else {
        KesmoHandle h = 0;
        const KesmoPhysAddr phys = AllocatePhysMemory(size, &h);
        if (phys == 0) return false;
        // Added in 64 bits so the sum cannot wrap: 0xFFFFF000 + 0x1000 equals 4 GiB and still
        // passes.
        if (addressIn32Bits && static_cast<uint64_t>(phys) + size > (uint64_t{1} << 32)) {
            FreePhysMemory(h);
            return false;
        }
        b.phys = phys;
        b.allocation = h;
        b.owned = true;
    }
    b.lin = MapPhysToLin(b.phys, size, &b.mapping);
    if (b.lin == nullptr) {
        if (b.owned) FreePhysMemory(b.allocation);
        // Emptied so that a later ReleaseBuffer does not free the allocation twice.
        b = PhysBuffer{};
        return false;
    }
    return true;
}

void ReleaseBuffer(PhysBuffer& b) {
    if (b.lin != nullptr) UnmapPhysicalMemory(b.mapping, b.lin);
    if (b.owned) FreePhysMemory(b.allocation);
    b = PhysBuffer{};
}

void RaiseSmi(uint8_t command, const KesmoRegisterImage& image) {
    SetPortValReg(kSmiPort, command, 1, RegisterArg(image));
}

void PortMark(uint16_t port, uint8_t value) { SetPortVal(port, value, 1); }

void CmosWrite(uint8_t index, uint8_t value) {
    // The index port selects the byte that the data port then writes, so the order matters.
    SetPortVal(0x70, index, 1);
    SetPortVal(0x71, value, 1);
}

}  // namespace floq
