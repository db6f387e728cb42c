/*
 * Reaches a banked register in three steps: bank, register index, data. The bank stays selected
 * afterwards, so each read or write selects its own first.
 */
#include "hw/super_io_hwm.h"

#include "hw/port_io.h"

namespace hw {

void HwmSelectBank(uint8_t bank) {
    PortWriteByte(kHwmIndexPort, kHwmBankSelect);
    const uint8_t old = PortReadByte(kHwmDataPort);
    PortWriteByte(kHwmIndexPort, kHwmBankSelect);
    // Old 0x83 with bank 0x12 writes 0x82.
    PortWriteByte(kHwmDataPort, (old & 0xF0) | (bank & 0x0F));
}

uint8_t HwmReadReg(uint8_t bank, uint8_t reg) {
    HwmSelectBank(bank);
    PortWriteByte(kHwmIndexPort, reg);
    return PortReadByte(kHwmDataPort);
}

void HwmWriteReg(uint8_t bank, uint8_t reg, uint8_t value) {
    HwmSelectBank(bank);
    PortWriteByte(kHwmIndexPort, reg);
    PortWriteByte(kHwmDataPort, value);
}

}  // namespace hw
