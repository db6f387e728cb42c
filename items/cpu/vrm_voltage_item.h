// "Actual VRM Core Voltage" and "CPU Graphics Voltage": the core and graphics
// outputs of the CPU voltage regulator controller, set live over SMBus. The
// controller's configuration, read once at construction, decides how: as a
// fixed voltage (VID code, index 0 = 600 mV in 5 mV steps, with the offset
// registers carrying what lies beyond the highest code) or as a signed offset
// from the processor's own request (index 127 = no offset).
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"

namespace plugin {

struct VrmOutputRow {
    uint8_t modeReg1;           // bit 6: fixed-voltage programming; bit 4: manual VID in force
    uint8_t modeReg2;           // bit 5: the offset registers add to the VID
    uint8_t fixedVoltageReg;    // the manual VID code
    uint8_t offsetRegs[4];      // the first is read back in offset mode
    uint8_t offsetRegCount;
    bool needsIntegratedGraphics;  // internal unless the graphics device is present
};

class C_VRM_VOLTAGE_ITEM : public firmware::C_OCMR_ITEM {
public:
    C_VRM_VOLTAGE_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset, const VrmOutputRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    bool FixedVoltage() const;
    bool SetFixed(int32_t index);
    bool SetOffset(int32_t index);
    bool WriteOffsets(uint8_t value);

    const VrmOutputRow* row_;
    uint8_t ModeReg1, ModeReg2, VoltageReg;
    uint8_t ModeValue1 = 0, ModeValue2 = 0;
    int32_t savedDefault;
    ItemId id_;
};

}  // namespace plugin
