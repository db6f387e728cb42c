// "Enter Bios Setting": asks the firmware to stop in its setup on the next
// start, through the UEFI indication bit in "OsIndications".
#pragma once
#include "model/items.h"

namespace plugin {

class C_ENTER_SETUP_ITEM : public C_ITEM {
public:
    static constexpr uint32_t kBootToFirmwareUi = 0x01;  // bit 0 of the variable's first byte

    explicit C_ENTER_SETUP_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    // Nothing to read back: GetItem is C_ITEM's. Every SetItem, whatever its
    // value and operation, sets the bit and keeps the byte's other bits.
    void SetItem(ItemStatus* pStatus) override;
};

}  // namespace plugin
