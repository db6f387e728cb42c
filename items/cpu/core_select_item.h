// "Physical performance/efficient core select": which core group the next
// ratio SetItem stages (0 … count − 1, at most 7), or 0xFF to commit the
// staged groups. Any other value is refused and leaves the selection alone.
#pragma once
#include <cstdint>

#include "items/cpu/cpu_slots.h"

namespace plugin {

struct CoreSelectRow {
    CpuSlot groupCount;      // hidden item: number of core groups, the item's count
    bool performanceCores;   // also keeps the count for the live commit
};

class C_CORE_SELECT_ITEM : public C_ITEM {
public:
    static constexpr uint8_t kCommit = 0xFF;

    C_CORE_SELECT_ITEM(const ItemDescriptor& descriptor, const CoreSelectRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    bool Selectable(int32_t value) const;

    uint8_t selection_ = 0;
};

}  // namespace plugin
