// The auxiliary rails ("Memory Controller Voltage", "PLL Termination
// Voltage", the chipset's core and primary rails, the CPU's small 1.8 V
// rail), each one register of a small regulator holding a sign-magnitude
// count of 10 mV steps from the rail's default index (bit 7: below). The
// index is also kept, plus one, in a field of the BIOS's overclocking
// settings.
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"

namespace plugin {

struct MiscVoltageRow {
    uint8_t addressByte;     // 8-bit form of the regulator's address
    uint8_t deviceRegister;
};

class C_MISC_VOLTAGE : public firmware::C_OCMR_ITEM {
public:
    C_MISC_VOLTAGE(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset, const MiscVoltageRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    uint8_t AddressByte;
    uint8_t DeviceRegister;
    int32_t savedDefault;
};

// "PCH 1.8V Primary Voltage": two chipset pads switch the rail's trim, each
// driven high adding its step (bit 0 of the index pad A, bit 1 pad B); an
// undriven pad leaves its step off.
struct PchGpioVoltageRow {
    uint32_t padA;
    uint32_t padB;
};

class C_PCH_GPIO_VOLTAGE_ITEM : public firmware::C_OCMR_ITEM {
public:
    C_PCH_GPIO_VOLTAGE_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset,
                            const PchGpioVoltageRow* row)
        : firmware::C_OCMR_ITEM(descriptor, width, offset), row_(row) {}
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    const PchGpioVoltageRow* row_;
};

}  // namespace plugin
