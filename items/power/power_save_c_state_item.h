// "Set Power Save C-state": switches the processor's C-states and the PCI
// Express and DMI link power management on or off as one setting, through the
// group's setup switches; it reads back as on when the C-states and the
// package C-state limit are where "on" puts them.
#pragma once
#include <cstddef>

#include "model/items.h"

namespace plugin {

struct PowerSaveSwitch {
    C_ITEM** item;
    int32_t on;
    int32_t off;
};

struct PowerSaveRow {
    C_ITEM** cStates;
    C_ITEM** packageCStateLimit;
    const PowerSaveSwitch* switches;  // written in this order
    size_t switchCount;
};

class C_POWER_SAVE_C_STATE : public C_ITEM {
public:
    C_POWER_SAVE_C_STATE(const ItemDescriptor& descriptor, const PowerSaveRow* row)
        : C_ITEM(descriptor), row_(row) {}
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    const PowerSaveRow* row_;
};

}  // namespace plugin
