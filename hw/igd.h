// Detection of the processor's integrated graphics. Plug-in only (traces).
#pragma once
#include <cstdint>

namespace hw {

// 1 when the integrated graphics device is enabled and its VGA function is
// not disabled, else 0; 0 until computed. Computed by the graphics items of
// group 0x03, read by the constructors of group 0x0E.
extern uint8_t IGD_OR_OGD;

// Computes the flag from the host bridge's offsets 0x50 and 0x54 into *flag.
void ReadIgdInUse(uint8_t* flag);
// The vendor id of PCI device 0:2.0 into *vendorId (left alone when it
// cannot be read); 0x8086 means the device is present.
void ReadIgdVendorId(uint16_t* vendorId);

}  // namespace hw
