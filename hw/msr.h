// Processor model-specific registers through the driver, as 64-bit values.
#pragma once
#include <cstdint>

namespace hw {

uint64_t ReadMsr(uint32_t index);
void WriteMsr(uint32_t index, uint64_t value);

}  // namespace hw
