// The chipset's SMBus host controller, driven through its I/O registers:
// byte and word reads and writes addressed by 7-bit device address and
// 8-bit command (register) number. Each operation is one complete host
// transaction that takes and frees the controller's in-use semaphore.
// Plug-in only (its waits are tick delays).
#pragma once
#include <cstdint>

namespace hw {

// SMBus devices of the board (7-bit addresses).
inline constexpr uint8_t kSmbusAuxRegulatorA = 0x10;   // 8-bit address 0x20
inline constexpr uint8_t kSmbusAuxRegulatorB = 0x15;   // 8-bit address 0x2A
inline constexpr uint8_t kSmbusVrController = 0x20;    // CPU voltage regulator controller
inline constexpr uint8_t kSmbusInputRailRegulator = 0x22;
inline constexpr uint8_t kSmbusPmic0 = 0x48;           // PMIC n at 0x48 + n, n = 0..3
inline constexpr uint8_t kSmbusPmicCount = 4;

// The controller's I/O base from PCI 0:31.4 offset 0x20, or 0 when the
// function is absent, its base is unset or the window cannot be mapped.
// A base found is kept for the life of the library; none is probed again
// on the next operation.
uint16_t FindSmbusBase();
// Drops the kept base, so that the next operation probes again; one part of
// firmware::ResetDiscovery.
void ForgetSmbusBase();

// The data, or 0 when the transaction failed (indistinguishable from a 0 byte).
uint8_t SmbusReadByte(uint8_t address, uint8_t command);
// Host data 0 is the low byte, host data 1 the high byte; 0 on failure.
uint16_t SmbusReadWord(uint8_t address, uint8_t command);
// The same reads with their status: HW_STATUS_SUCCESS with the data in
// *data, or HW_STATUS_DEVICE_ERROR with *data = 0. Callers that build a
// register value from a read use these, so that they never write back a
// value made from a failed read.
uint32_t SmbusReadByte(uint8_t address, uint8_t command, uint8_t* data);
uint32_t SmbusReadWord(uint8_t address, uint8_t command, uint16_t* data);

// HW_STATUS_SUCCESS or HW_STATUS_DEVICE_ERROR.
uint32_t SmbusWriteByte(uint8_t address, uint8_t command, uint8_t data);
uint32_t SmbusWriteWord(uint8_t address, uint8_t command, uint16_t data);

// A register's bits of `clear` cleared, then those of `set` set, as one read
// and one write built from that read: a failed read writes nothing.
// `traceBeforeWrite` (may be null) is traced before the write with
// `traceArgument` and the value about to be written. HW_STATUS_SUCCESS, or
// HW_STATUS_DEVICE_ERROR when the read or the write failed.
uint32_t SmbusUpdateByte(uint8_t address, uint8_t command, uint8_t clear, uint8_t set,
                         const char* traceBeforeWrite = nullptr, uint32_t traceArgument = 0);
uint32_t SmbusUpdateWord(uint8_t address, uint8_t command, uint16_t clear, uint16_t set);

}  // namespace hw
