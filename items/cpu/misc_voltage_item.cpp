#include "items/cpu/misc_voltage_item.h"

#include "hw/pch_gpio.h"
#include "hw/hw_status.h"
#include "hw/smbus.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr uint8_t kBelow = 0x80, kMagnitude = 0x7F;

}  // namespace

// The descriptor's default is copied because the register counts steps from it; reading and
// writing must use the same centre.
C_MISC_VOLTAGE::C_MISC_VOLTAGE(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset,
                               const MiscVoltageRow* row)
    : firmware::C_OCMR_ITEM(descriptor, width, offset), AddressByte(row->addressByte),
      DeviceRegister(row->deviceRegister), savedDefault(descriptor.defaultValue) {}

void C_MISC_VOLTAGE::GetItem(ItemStatus* pStatus) {
    Trace("C_MISC_VOLTAGE::GetItem Start...\n");
    const uint8_t r = hw::SmbusReadByte(AddressByte >> 1, DeviceRegister);
    // With a default of 20, register 0x03 reads as index 23 and 0x83 as index 17.
    pStatus->value = (r & kBelow) ? savedDefault - (r & kMagnitude) : savedDefault + r;
    pStatus->status = STATUS_OK;
    Trace("C_MISC_VOLTAGE::GetItem: pStatus->value = 0x%x\n", pStatus->value);
}

void C_MISC_VOLTAGE::SetItem(ItemStatus* pStatus) {
    Trace("C_MISC_VOLTAGE::SetItem Start...\n");
    const int32_t index = pStatus->value;
    // The field holds the index + 1.
    CheckStoreApply(pStatus, IndexInRange(index), static_cast<uint32_t>(index + 1), [&] {
        const int32_t steps = index >= savedDefault ? index - savedDefault : savedDefault - index;
        if (steps > kMagnitude) return false;  // beyond what the register's magnitude holds
        const uint8_t code = static_cast<uint8_t>(index >= savedDefault ? steps : steps | kBelow);
        const bool written = hw::SmbusWriteByte(AddressByte >> 1, DeviceRegister, code) == hw::HW_STATUS_SUCCESS;
        Trace("C_MISC_VOLTAGE::SetItem nVolIndex = %x\n", code);
        return written;
    });
}

void C_PCH_GPIO_VOLTAGE_ITEM::GetItem(ItemStatus* pStatus) {
    const bool a = hw::PchGpioGetPadMode(row_->padA) == hw::kPchPadModeOutputHigh;
    const bool b = hw::PchGpioGetPadMode(row_->padB) == hw::kPchPadModeOutputHigh;
    pStatus->value = (a ? 1 : 0) | (b ? 2 : 0);
    pStatus->status = STATUS_OK;
}

void C_PCH_GPIO_VOLTAGE_ITEM::SetItem(ItemStatus* pStatus) {
    const int32_t index = pStatus->value;
    CheckStoreApply(pStatus, IndexInRange(index), static_cast<uint32_t>(index + 1), [&] {
        const uint32_t pads[] = {row_->padA, row_->padB};
        for (unsigned n = 0; n < 2; ++n) {
            if (index >> n & 1)
                hw::PchGpioSetOutput(pads[n], 1);
            else
                hw::PchGpioSetInput(pads[n]);
        }
        return true;
    });
}

}  // namespace plugin
