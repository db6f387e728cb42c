// Register changes on SMBus devices as one read and one write, built only
// from a read that succeeded: a failed read writes nothing.
#pragma once
#include <cstdint>

namespace plugin {

// Clears the bits of `clear`, then sets those of `set`. false when the read
// or the write failed.
bool SmbusUpdateByte(uint8_t address, uint8_t command, uint8_t clear, uint8_t set);
bool SmbusUpdateWord(uint8_t address, uint8_t command, uint16_t clear, uint16_t set);
// true when the write was acknowledged.
bool SmbusPutByte(uint8_t address, uint8_t command, uint8_t data);

}  // namespace plugin
