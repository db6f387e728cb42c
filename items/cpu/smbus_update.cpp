/*
 * Performs masked read-modify-write changes on SMBus device registers, giving up before the write
 * when the read fails, and folds the hardware status codes into a bool.
 */
#include "items/cpu/smbus_update.h"

#include "hw/hw_status.h"
#include "hw/smbus.h"

namespace plugin {

bool SmbusUpdateByte(uint8_t address, uint8_t command, uint8_t clear, uint8_t set) {
    uint8_t value = 0;
    if (hw::SmbusReadByte(address, command, &value) != hw::HW_STATUS_SUCCESS) return false;
    // A bit in both masks ends up set: 0x35 with clear 0x30 and set 0x10 becomes 0x15.
    return SmbusPutByte(address, command, static_cast<uint8_t>((value & ~clear) | set));
}

bool SmbusUpdateWord(uint8_t address, uint8_t command, uint16_t clear, uint16_t set) {
    uint16_t value = 0;
    if (hw::SmbusReadWord(address, command, &value) != hw::HW_STATUS_SUCCESS) return false;
    return hw::SmbusWriteWord(address, command, static_cast<uint16_t>((value & ~clear) | set)) == hw::HW_STATUS_SUCCESS;
}

bool SmbusPutByte(uint8_t address, uint8_t command, uint8_t data) {
    return hw::SmbusWriteByte(address, command, data) == hw::HW_STATUS_SUCCESS;
}

}  // namespace plugin
