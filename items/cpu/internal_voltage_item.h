// The processor's own voltage settings of one domain ("Global Core SVID
// Voltage", "CPU System Agent Voltage", "CPU L2 Voltage", "Cache SVID
// Voltage"): offset, target and mode, exchanged with the host as an 88-byte
// block of three sub-settings (GetItem) and as a list of (key, value) pairs
// ended by key 0xFFFFFFFF (SetItem), read and written live through the mailbox.
#pragma once
#include <cstddef>
#include <cstdint>

#include "items/cpu/cpu_slots.h"

namespace plugin {

// Seven words: an ItemDescriptor's words 0 and 2-6 with the current value in word 1.
struct SubSetting {
    uint32_t key;
    int32_t value;
    uint32_t flags;
    int32_t defaultValue;
    uint32_t minimum;
    int32_t step;
    int32_t count;
};
static_assert(sizeof(SubSetting) == 28);

struct VoltageSettingsBlock {
    SubSetting offset;  // key 0
    SubSetting target;  // key 1
    SubSetting mode;    // key 2
    uint32_t terminator;
};
static_assert(sizeof(VoltageSettingsBlock) == 88);
static_assert(offsetof(VoltageSettingsBlock, target) == 28 && offsetof(VoltageSettingsBlock, mode) == 56 &&
              offsetof(VoltageSettingsBlock, terminator) == 84);

struct InternalVoltageRow {
    uint8_t domain;          // mailbox voltage domain
    int32_t targetBaseMv;    // target index 0 stands for 0 mV, index n for base + n
    int32_t targetDefault;
    int32_t targetCount;
    uint32_t offsetMinimum;  // the offset sub-setting's minimum word
    int32_t offsetCount;
    bool offsetCentred;      // offset index = mV + 999; otherwise the index is the offset in mV
    CpuSlot requiresGroups;  // hidden item whose 0 makes the item internal; Count for none
    const char* pairTrace;   // trace of one (key, value) pair
};

class C_GROUP3_CPU_INTERNAL_VOLTAGE : public C_ITEM {
public:
    static constexpr uint32_t kListEnd = 0xFFFFFFFF;

    C_GROUP3_CPU_INTERNAL_VOLTAGE(const ItemDescriptor& descriptor, const InternalVoltageRow* row);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;

    void GetInternalVoltage(ItemStatus* pStatus, uint8_t domain);
    void SetInternalVoltage(ItemStatus* pStatus, uint8_t domain);

private:
    bool ValidList(const ItemStatus& block, uint32_t pairCount) const;

    const InternalVoltageRow* row_;
    VoltageSettingsBlock settings_;
};

}  // namespace plugin
