// Fixed resources the chipset decodes on the simulated board.
#pragma once
#include <cstdint>

namespace sim::chipset {

inline constexpr uint16_t kAcpiIoBase = 0x1800;     // PM1a event block at +0, SMI enable at +0x30
inline constexpr uint16_t kSmbusIoBase = 0xEFA0;    // SMBus host controller (0:31.4 offset 0x20)
inline constexpr uint16_t kChipsetVendorId = 0x8086;

// Configuration-space address within the bus-0 window.
constexpr uint64_t PciFunctionOffset(uint32_t device, uint32_t function) {
    return device * 0x8000ull + function * 0x1000ull;
}

}  // namespace sim::chipset
