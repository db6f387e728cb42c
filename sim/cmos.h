// The RTC's CMOS RAM behind index port 0x70 and data port 0x71 (128 bytes;
// bit 7 of the index is the NMI mask).
#pragma once
#include <cstdint>

namespace sim {
uint8_t CmosByte(uint8_t index);
void SetCmosByte(uint8_t index, uint8_t value);
}  // namespace sim
