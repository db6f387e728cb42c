/*
 * Reads PCI configuration registers as memory reads at the address PciConfigAddress computes;
 * status and value come straight from MmioRead16 and MmioRead32.
 */
#include "hw/pci_config.h"

#include "hw/mmio.h"

namespace hw {

uint32_t PciRead16(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, uint16_t* out) {
    return MmioRead16(PciConfigAddress(bus, device, function, offset), out);
}

uint32_t PciRead32(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset, uint32_t* out) {
    return MmioRead32(PciConfigAddress(bus, device, function, offset), out);
}

}  // namespace hw
