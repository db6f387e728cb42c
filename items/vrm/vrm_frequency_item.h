// The fixed VRM switching-frequency items: an index into the regulator's
// frequency codes, programmed live over SMBus under the ACPI global lock.
// They start from the index of their default frequency (their descriptor
// carries the default in the range's physical unit, not as an index) and
// never read or write their BIOS field.
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"
#include "items/vrm/vrm_registers.h"

namespace plugin {

struct VrmFrequencyRow {
    bool needsGraphics;  // not offered without integrated graphics
    VrmCodedField field;
};

class C_VRM_FREQUENCY_ITEM : public firmware::C_OCMR_ITEM {
public:
    C_VRM_FREQUENCY_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset,
                         const VrmFrequencyRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    const VrmFrequencyRow* row_;
    int32_t current_;
};

}  // namespace plugin
