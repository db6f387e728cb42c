// The 8-byte register images of the package power registers, through the driver.
#pragma once
#include <cstdint>

namespace hw {

uint64_t ReadPackagePowerMsr(uint32_t index);
void WritePackagePowerMsr(uint32_t index, uint64_t value);

constexpr uint32_t MsrBits(uint64_t value, unsigned high, unsigned low) {
    return static_cast<uint32_t>((value >> low) & ((uint64_t{1} << (high - low + 1)) - 1));
}

}  // namespace hw
