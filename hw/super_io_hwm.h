// The Super I/O's banked hardware-monitor registers, through the index/data
// pair 0x295/0x296. Register 0x4E selects the bank in its low four bits; its
// high four bits are kept on every bank change. No operation restores the
// previous bank.
#pragma once
#include <cstdint>

namespace hw {

inline constexpr uint16_t kHwmIndexPort = 0x295;
inline constexpr uint16_t kHwmDataPort = 0x296;
inline constexpr uint8_t kHwmBankSelect = 0x4E;

void HwmSelectBank(uint8_t bank);  // bank AND 0x0F
uint8_t HwmReadReg(uint8_t bank, uint8_t reg);
void HwmWriteReg(uint8_t bank, uint8_t reg, uint8_t value);

}  // namespace hw
