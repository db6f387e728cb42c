#include "hw/igd.h"

#include "hw/pci_config.h"
#include "platform/trace.h"

namespace hw {

uint8_t IGD_OR_OGD = 0;

namespace {
constexpr uint32_t kGgcOffset = 0x50;         // graphics control: bit 1 disables the VGA function
constexpr uint32_t kDeviceEnableOffset = 0x54;  // device enables: bit 4 enables device 2
}  // namespace

void ReadIgdInUse(uint8_t* flag) {
    uint32_t reg50 = 0;
    uint32_t reg54 = 0;
    PciRead32(0, 0, 0, kGgcOffset, &reg50);  // a failed read leaves 0
    Trace("Reg50 = 0x%x.\n", reg50);
    PciRead32(0, 0, 0, kDeviceEnableOffset, &reg54);
    Trace("Reg54 = 0x%x.\n", reg54);
    *flag = (reg50 & 0x2) == 0 && (reg54 & 0x10) != 0 ? 1 : 0;
}

void ReadIgdVendorId(uint16_t* vendorId) {
    PciRead16(0, 2, 0, 0, vendorId);
    Trace("IGD Present = 0x%x.\n", *vendorId);
}

}  // namespace hw
