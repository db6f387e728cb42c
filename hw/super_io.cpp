/*
 * Runs byte-register accesses on the Super I/O's logical devices through one index/data port pair.
 * InConfigMode frames each access: key, device select, register index, the caller's work on the
 * data port, exit. The index and the selected device are state of the chip, so two cycles must not
 * interleave.
 */
#include "hw/super_io.h"

#include "hw/port_io.h"

namespace hw {
namespace {

constexpr uint8_t kEnterKey = 0x87;  // written twice
constexpr uint8_t kExitKey = 0xAA;

// One configuration cycle on a register of a logical device.
template <class Work>
void InConfigMode(uint8_t ldn, uint8_t reg, Work work) {
    SioEnterConfig();
    SioSelectLdn(ldn);
    PortWriteByte(kSioIndexPort, reg);
    // The index still points at reg here, so the work can read and then write the data port
    // without selecting the register again.
    work();
    SioExitConfig();
}

}  // namespace

void SioEnterConfig() {
    PortWriteByte(kSioIndexPort, kEnterKey);
    PortWriteByte(kSioIndexPort, kEnterKey);
}

void SioExitConfig() { PortWriteByte(kSioIndexPort, kExitKey); }

void SioSelectLdn(uint8_t ldn) {
    // This leaves the index at the device-select register, so a register's own index has to be
    // written after the device is chosen.
    PortWriteByte(kSioIndexPort, kSioLdnSelect);
    PortWriteByte(kSioDataPort, ldn);
}

uint8_t SioReadReg(uint8_t ldn, uint8_t reg) {
    uint8_t value = 0;
    InConfigMode(ldn, reg, [&] { value = PortReadByte(kSioDataPort); });
    return value;
}

void SioWriteReg(uint8_t ldn, uint8_t reg, uint8_t value) {
    InConfigMode(ldn, reg, [&] { PortWriteByte(kSioDataPort, value); });
}

void SioSetBits(uint8_t ldn, uint8_t reg, uint8_t mask) {
    InConfigMode(ldn, reg, [&] { PortWriteByte(kSioDataPort, PortReadByte(kSioDataPort) | mask); });
}

void SioClearBits(uint8_t ldn, uint8_t reg, uint8_t mask) {
    InConfigMode(ldn, reg, [&] { PortWriteByte(kSioDataPort, PortReadByte(kSioDataPort) & ~mask); });
}

void SioEnableDevice(uint8_t ldn, uint8_t mask) {
    const uint8_t old = SioReadReg(ldn, kSioDeviceEnable);
    SioWriteReg(ldn, kSioDeviceEnable, old | mask);
}

void SioWriteBit(uint8_t ldn, uint8_t reg, uint8_t bit, uint8_t value) {
    // Only the one bit changes: a value other than 0 or 1 must not reach a neighbouring pin.
    const uint8_t bitMask = static_cast<uint8_t>(1u << (bit & 7));
    const uint8_t old = SioReadReg(ldn, reg);
    // With bit 3 and old 0xF0, value 5 writes 0xF8 and value 0 writes 0xF0.
    SioWriteReg(ldn, reg, static_cast<uint8_t>((old & ~bitMask) | (value != 0 ? bitMask : 0)));
}

}  // namespace hw
