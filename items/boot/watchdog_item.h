// "Watch Dog Timer": the Super I/O's watchdog, armed with a count or stopped
// with 0. It cannot be read back.
#pragma once
#include <cstdint>

#include "model/items.h"

namespace plugin {

class C_WATCHDOG_ITEM : public C_ITEM {
public:
    // The watchdog's registers in the Super I/O configuration space.
    static constexpr uint8_t kModeDevice = 0x0D;    // logical device of its mode register
    static constexpr uint8_t kModeRegister = 0xF0;
    static constexpr uint8_t kModeBits = 0x18;      // bits 3 and 4, cleared on every write
    static constexpr uint8_t kModeArmed = 0x08;     // bit 3
    static constexpr uint8_t kTimerDevice = 0x08;   // logical device of the timer
    static constexpr uint8_t kTimerEnable = 0x10;   // bit 4 of its register 0x30
    static constexpr uint8_t kTimerCount = 0xF9;    // the count; 0 stops it

    explicit C_WATCHDOG_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {}
    // GetItem is C_ITEM's. SetItem programs the low byte of the value,
    // whatever the operation, without the global lock.
    void SetItem(ItemStatus* pStatus) override;
};

}  // namespace plugin
