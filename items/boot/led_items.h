// The lighting switches kept in the BIOS variable "SetupLedData" (the setup
// GUID), and the "GLIM WDL" setting that locks the S0 switch.
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"

namespace plugin {

// Read once at construction and answered from then on; it cannot be set.
class C_LED_WDL_ITEM : public firmware::C_NVRAM_ITEM {
public:
    C_LED_WDL_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    // True once the field has been read (a BIOS that was not reached leaves it unread).
    bool ReadCurrent();

    int32_t current_ = 0;
};

// Whether "GLIM WDL" at 1 freezes the switch.
enum class WdlLock : uint8_t { None, FreezesWhileOn };

// One switch: the byte at its offset holds a lighting code (lighting_code.h).
// The switch writes the code under the ACPI global lock.
class C_LED_SWITCH_ITEM : public firmware::C_NVRAM_ITEM {
public:
    // The slot of "GLIM WDL" comes through a function: a pointer into a slot table is no template
    // argument every compiler takes.
    using SlotSource = C_ITEM* const* (*)();

    C_LED_SWITCH_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset, SlotSource wdlSlot,
                      WdlLock wdlLock);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    static constexpr int32_t kNoCode = -1;  // the BIOS was not reached

    // Reads the stored code; the companion state follows from it.
    void ReadCode();
    void TakeCode(int32_t code);

    int32_t mode_ = kNoCode;  // the stored lighting code
    int32_t companion_ = 0;   // 0 until a valid code is known
    int32_t wdlValue_ = 0;    // "GLIM WDL" as read at construction
    WdlLock wdlLock_;
};

}  // namespace plugin
