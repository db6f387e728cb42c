// The Super I/O chip's configuration space: logical devices selected by
// number, each with its byte registers, reached through the index/data pair
// 0x2E/0x2F. Every operation enters configuration mode with the key
// sequence, works and leaves it again, so the chip is never left in
// configuration mode between operations.
#pragma once
#include <cstdint>

namespace hw {

inline constexpr uint16_t kSioIndexPort = 0x2E;
inline constexpr uint16_t kSioDataPort = 0x2F;
inline constexpr uint8_t kSioLdnSelect = 0x07;
inline constexpr uint8_t kSioDeviceEnable = 0x30;  // per logical device

void SioEnterConfig();              // 0x87 twice to the index port
void SioExitConfig();               // 0xAA to the index port
void SioSelectLdn(uint8_t ldn);     // inside configuration mode

uint8_t SioReadReg(uint8_t ldn, uint8_t reg);
void SioWriteReg(uint8_t ldn, uint8_t reg, uint8_t value);
// Read-modify-write in one configuration cycle, the index written once.
void SioSetBits(uint8_t ldn, uint8_t reg, uint8_t mask);
void SioClearBits(uint8_t ldn, uint8_t reg, uint8_t mask);
// ORs `mask` into the device's enable register (a read cycle, then a write cycle).
void SioEnableDevice(uint8_t ldn, uint8_t mask);
// Sets one bit (0-7) of a register to `value` (nonzero: 1), leaving the
// others (a read cycle, then a write cycle).
void SioWriteBit(uint8_t ldn, uint8_t reg, uint8_t bit, uint8_t value);

}  // namespace hw
