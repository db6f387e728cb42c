// "CPU Input Voltage": the processor input rail of the MPS2940 regulator,
// set live over SMBus through its VID, offset and mode words. Index 0 is
// 1.50 V (VID code 131) in 10 mV steps; the offset register serves indexes
// beyond 124, on top of the highest VID.
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"

namespace plugin {

struct Mps2940Row {
    uint8_t modeReg;    // bit 0: manual control; bit 15: the VID alone (offset not applied)
    uint8_t vidReg;
    uint8_t offsetReg;
};

class C_MPS2940_VOLTAGE : public firmware::C_OCMR_ITEM {
public:
    C_MPS2940_VOLTAGE(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset, const Mps2940Row* row)
        : firmware::C_OCMR_ITEM(descriptor, width, offset), ModeReg(row->modeReg), VidReg(row->vidReg),
          OffsetReg(row->offsetReg) {}
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    bool Apply(int32_t index);

    uint8_t ModeReg, VidReg, OffsetReg;
};

}  // namespace plugin
