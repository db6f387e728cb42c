/*
 * Arms or stops the Super I/O watchdog in one pass: mode register, enable bit, then count.
 */
#include "items/boot/watchdog_item.h"

#include "hw/super_io.h"

namespace plugin {

void C_WATCHDOG_ITEM::SetItem(ItemStatus* pStatus) {
    const uint8_t count = static_cast<uint8_t>(pStatus->value);
    const bool armed = count != 0;

    uint8_t mode = hw::SioReadReg(kModeDevice, kModeRegister);
    // Only bits 3 and 4 change: from 0x1A, arming writes 0x0A and stopping writes 0x02.
    mode = static_cast<uint8_t>((mode & ~kModeBits) | (armed ? kModeArmed : 0));
    hw::SioWriteReg(kModeDevice, kModeRegister, mode);

    uint8_t enable = hw::SioReadReg(kTimerDevice, hw::kSioDeviceEnable);
    // The other enable bits of this logical device are kept.
    enable = static_cast<uint8_t>(armed ? enable | kTimerEnable : enable & ~kTimerEnable);
    hw::SioWriteReg(kTimerDevice, hw::kSioDeviceEnable, enable);

    // The count last, once the mode and the enable are set.
    hw::SioWriteReg(kTimerDevice, kTimerCount, count);
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
