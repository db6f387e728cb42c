// "Set Turbo Profile": writes the profile number and its "profile 0" flag
// into the BIOS's overclocking settings; always answers profile 1.
#pragma once
#include "model/items.h"

namespace plugin {

struct TurboProfileRow {
    C_ITEM** profile;      // the profile number field
    C_ITEM** profileZero;  // 1 when the profile is 0, else 0
};

class C_TURBO_PROFILE : public C_ITEM {
public:
    C_TURBO_PROFILE(const ItemDescriptor& descriptor, const TurboProfileRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    const TurboProfileRow* row_;
};

}  // namespace plugin
