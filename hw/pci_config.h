// PCI configuration space through the PCI Express enhanced configuration
// window at physical 0xC0000000 (fixed, not looked up). Result codes as the
// memory-mapped reads (hw/mmio.h).
#pragma once
#include <cstdint>

#include "hw/kesmo.h"

namespace hw {

inline constexpr KesmoPhysAddr kPciConfigWindowBase = 0xC0000000;

// Window address of a configuration register: bus 0-255, device 0-31, function 0-7, offset 0-4095.
constexpr KesmoPhysAddr PciConfigAddress(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset) {
    return kPciConfigWindowBase + bus * 0x100000u + device * 0x8000u + function * 0x1000u + offset;
}
static_assert(PciConfigAddress(0, 31, 4, 0x20) == 0xC00FC020);

uint32_t PciRead16(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, uint16_t* out);
uint32_t PciRead32(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, uint32_t* out);

}  // namespace hw
