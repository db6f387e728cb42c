// The DDR5 memory modules' PMICs (SMBus 0x48 + n, n = 0..3; present when
// register 0x29 reads non-zero): "does pmic exist" and "pmic select" choose
// which of them the setting items address, the setting items each own a
// field of one PMIC register (or of three, for the current capability).
// Every SetItem acts on the PMICs at once; nothing is kept in the BIOS.
#pragma once
#include <cstdint>

#include "items/cpu/cpu_slots.h"

namespace plugin {

inline constexpr uint8_t kPmicSelectAll = 0xFF;

struct PmicSelectRow {
    bool reportsPresence;  // answers the presence of PMIC 0-3 in the caller's data block
};

class C_PMIC_SELECT_ITEM : public C_ITEM {
public:
    C_PMIC_SELECT_ITEM(const ItemDescriptor& descriptor, const PmicSelectRow* row)
        : C_ITEM(descriptor), row_(row) {}
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    const PmicSelectRow* row_;
    uint8_t selection = kPmicSelectAll;
};

struct PmicRow {
    uint8_t registers[3];  // the field is changed in each, in this order
    uint8_t registerCount;
    uint8_t shift;         // the field's lowest bit
    uint8_t mask;          // the field's width, at bit 0
    bool holdsIndexPlusOne;  // the field holds index + 1; 0 reads as index 0
    int32_t minimum, step, count;
    CpuSlot wideStepByte;  // reads 2: `wideStep` replaces `step` (Count: no such rule)
    int32_t wideStep;
    CpuSlot select;        // "pmic select"
};

class C_PMIC_ITEM : public C_ITEM {
public:
    C_PMIC_ITEM(const ItemDescriptor& descriptor, const PmicRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

private:
    uint8_t Selection() const;

    const PmicRow* row_;
    uint8_t PmicRegister;
};

}  // namespace plugin
