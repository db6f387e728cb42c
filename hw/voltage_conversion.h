// Millivolts to and from the mailbox's fixed-point voltages (1/1024 V per
// unit): the 12-bit unsigned target and the 11-bit two's-complement offset.
#pragma once
#include <cstdint>

namespace hw {

enum VoltageDirection : uint32_t {
    kMillivoltsToFixed = 0,
    kFixedToMillivolts = 1,
};

inline constexpr uint16_t kMaxVoltageTargetMv = 4095;
inline constexpr uint16_t kMaxVoltageTargetUnits = 0xFFF;
inline constexpr int16_t kMaxVoltageOffsetMv = 1000;  // magnitude; +1000 mV does not fit and gives +999

// Any other direction leaves *out unchanged.
void ConvertVoltageTarget(uint16_t value, uint16_t* out, uint32_t direction);
// Fixed point out: the signed value whose low 11 bits the command carries.
// Fixed point in: the 11-bit field (bits above it are ignored). Any other
// direction leaves *out at 0.
void ConvertVoltageOffset(int16_t value, int16_t* out, uint32_t direction);

}  // namespace hw
