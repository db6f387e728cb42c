// The VRM settings option items: each programs the regulator live over SMBus
// under the ACPI global lock, and starts from its field of the overclocking
// settings variable, read once at construction (the field is never written).
#pragma once
#include <cstdint>

#include "items/bios/nvram_items.h"
#include "items/vrm/vrm_registers.h"

namespace plugin {

// What an option index does on the regulator.
enum class VrmOptionAccess : uint8_t {
    None,        // remembered only (the switching-frequency switches)
    CodedField,  // GetItem matches the field against its codes, SetItem writes codes[i]
    Program,     // SetItem writes row i of a program; GetItem reads nothing
};

struct VrmOptionRow {
    bool decrement;       // the stored field counts from 1
    bool needsGraphics;   // not offered without integrated graphics
    VrmOptionAccess access;
    VrmCodedField field;
    VrmWriteProgram program;
    int32_t untouchedIndex;  // accepted and remembered without a regulator access (-1: none)
    const char* getTrace;    // with the index answered (null: none)
    const char* setTrace;    // with the index and the byte, before the write (null: none)
};

class C_VRM_OPTION_ITEM : public firmware::C_OCMR_ITEM {
public:
    C_VRM_OPTION_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset, const VrmOptionRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    bool Accepts(int32_t index) const;
    bool Untouched(int32_t index) const;

    const VrmOptionRow* row_;
    int32_t current_;
};

}  // namespace plugin
