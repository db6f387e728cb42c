#include "items/cpu/internal_voltage_item.h"

#include <cstring>

#include "items/bios/hidden_items.h"
#include "hw/msr.h"
#include "hw/oc_mailbox.h"
#include "items/cpu/cpu_msrs.h"
#include "model/host_block.h"
#include "platform/trace.h"

namespace plugin {
namespace {

enum Key : uint32_t { kOffset = 0, kTarget = 1, kMode = 2 };

constexpr int32_t kOffsetCentre = 999;  // offset index 999 is 0 mV

constexpr const char* kCurrentSettingsTrace[] = {
    "CurrentVfItem.VfSettings.VoltageTargetMode  = 0x%X\n", "CurrentVfItem.VfSettings.VoltageTarget  = 0x%X\n",
    "CurrentVfItem.VfSettings.MaxOcRatio  = 0x%X\n", "CurrentVfItem.VfSettings.VoltageOffset  = 0x%X\n"};
constexpr const char* kNewSettingsTrace[] = {
    "VfItem.VfSettings.VoltageTargetMode  = 0x%X\n", "VfItem.VfSettings.VoltageTarget  = 0x%X\n",
    "VfItem.VfSettings.MaxOcRatio  = 0x%X\n", "VfItem.VfSettings.VoltageOffset  = 0x%X\n"};

// The values are listed in the order of the trace strings; reordering either side alone would log
// numbers under the wrong names.
void TraceSettings(const char* const (&lines)[4], const hw::VfSettings& s) {
    const int32_t values[] = {s.VoltageTargetMode, s.VoltageTarget, s.MaxOcRatio, s.VoltageOffset};
    for (int i = 0; i < 4; ++i) Trace(lines[i], values[i]);
}

// Pair i of the host's setting list: words 2i and 2i + 1 of its block.
void ReadPair(const ItemStatus& block, uint32_t i, uint32_t* key, int32_t* value) {
    *key = BlockWord(block, 2 * i);
    *value = static_cast<int32_t>(BlockWord(block, 2 * i + 1));
}

}  // namespace

C_GROUP3_CPU_INTERNAL_VOLTAGE::C_GROUP3_CPU_INTERNAL_VOLTAGE(const ItemDescriptor& descriptor,
                                                             const InternalVoltageRow* row)
    : C_ITEM(descriptor), row_(row) {
    // The test for Count comes first, so the slot lookup runs only for a row that names a real
    // hidden item.
    if (row->requiresGroups != CpuSlot::Count && firmware::ReadHiddenItem(CpuItemSlot(row->requiresGroups)) == 0)
        descriptor_.flags |= ITEM_FLAG_INTERNAL;
    // The fields are key, value, flags, default, minimum, step and count. The value stays 0 until
    // GetInternalVoltage fills it from the mailbox; the rest is fixed from here on.
    settings_.offset = {kOffset, 0, ITEM_FLAG_BIT27, 0, row->offsetMinimum, 1, row->offsetCount};
    settings_.target = {kTarget, 0, ITEM_FLAG_BIT27, row->targetDefault, static_cast<uint32_t>(row->targetBaseMv), 1,
                        row->targetCount};
    settings_.mode = {kMode, 0, ITEM_FLAG_BIT27, 0, 0, 1, 2};
    settings_.terminator = kListEnd;
}

void C_GROUP3_CPU_INTERNAL_VOLTAGE::GetItem(ItemStatus* pStatus) {
    if (row_ == nullptr) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    GetInternalVoltage(pStatus, row_->domain);
    Trace("C_GROUP3_CPU_INTERNAL_VOLTAGE::GetItem case 0x%08X\n", GetId());
}

void C_GROUP3_CPU_INTERNAL_VOLTAGE::SetItem(ItemStatus* pStatus) {
    if (row_ == nullptr) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    SetInternalVoltage(pStatus, row_->domain);
    Trace("C_GROUP3_CPU_INTERNAL_VOLTAGE::SetItem case 0x%08X\n", GetId());
}

void C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage(ItemStatus* pStatus, uint8_t domain) {
    Trace("C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage\n");
    hw::VfItem item{.VfSettings = {}, .SubIndex = 0, .DomainId = domain};
    uint32_t completion = 0;
    const uint32_t status = hw::GetVfItem(&item, &completion);
    if (status != 0 || completion != 0) {
        Trace("C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage error!!! error code:0x%x \n", completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    const hw::VfSettings& s = item.VfSettings;
    settings_.offset.value = row_->offsetCentred ? s.VoltageOffset + kOffsetCentre : s.VoltageOffset;
    settings_.target.value = s.VoltageTarget > row_->targetBaseMv ? s.VoltageTarget - row_->targetBaseMv : 0;
    settings_.mode.value = s.VoltageTargetMode;
    if (pStatus->data == nullptr || pStatus->dataSize < sizeof settings_) {
        pStatus->status = STATUS_BUFFER_TOO_SMALL;
    } else {
        std::memcpy(pStatus->data, &settings_, sizeof settings_);
        pStatus->dataSize = sizeof settings_;
        pStatus->status = STATUS_OK;
    }
    TraceSettings(kCurrentSettingsTrace, s);
}

bool C_GROUP3_CPU_INTERNAL_VOLTAGE::ValidList(const ItemStatus& block, uint32_t pairCount) const {
    for (uint32_t i = 0; i < pairCount; ++i) {
        uint32_t key = 0;
        int32_t value = 0;
        ReadPair(block, i, &key, &value);
        if (key == kListEnd) break;
        switch (key) {
        case kOffset:
            // An index of the offset sub-setting's own range (the system agent's runs from 0 mV up).
            if (value < 0 || value >= row_->offsetCount) return false;
            break;
        case kTarget:
            if (value < 0 || value >= row_->targetCount) return false;
            break;
        case kMode:
            if (value != 0 && value != 1) return false;
            break;
        default: break;  // other keys are skipped
        }
    }
    return true;
}

void C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage(ItemStatus* pStatus, uint8_t domain) {
    Trace("C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage\n");
    // The list is the host's: walk only whole pairs inside its block, and check all of it first.
    if (pStatus->data == nullptr) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    const uint32_t pairCount = pStatus->dataSize / 8;
    if (!ValidList(*pStatus, pairCount)) {
        pStatus->status = STATUS_FAILED;
        return;
    }

    hw::FivrConfig fivr{.FivrFlag2 = 0, .FivrFlag3 = 0};
    uint32_t completion = 0;
    const uint32_t fivrStatus = hw::GetFivrConfig(&fivr, &completion);
    if (completion != 0) Trace("GetFivrConfig error!!! error code:0x%x \n", completion);
    if (fivrStatus == 0 && completion == 0) {
        // Clearing one flag must not clear the other because the read failed.
        fivr.FivrFlag3 = 0;
        completion = 0;
        hw::SetFivrConfig(fivr, &completion);
        if (completion != 0) Trace("SetFivrConfig error!!! error code:0x%x \n", completion);
    }

    hw::VfItem item{.VfSettings = {}, .SubIndex = 0, .DomainId = domain};
    completion = 0;
    uint32_t status = hw::GetVfItem(&item, &completion);
    if (status != 0 || completion != 0) {
        Trace("C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage error!!! error code:0x%x \n", completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    hw::VfSettings& s = item.VfSettings;
    for (uint32_t i = 0; i < pairCount; ++i) {
        uint32_t key = 0;
        int32_t value = 0;
        ReadPair(*pStatus, i, &key, &value);
        if (key == kListEnd) break;
        Trace(row_->pairTrace, key, value);
        if (key == kOffset) {
            s.VoltageOffset = static_cast<int16_t>(row_->offsetCentred ? value - kOffsetCentre : value);
        } else if (key == kTarget) {
            s.VoltageTarget = static_cast<uint16_t>(value == 0 ? 0 : value + row_->targetBaseMv);
        } else if (key == kMode) {
            s.VoltageTargetMode = static_cast<uint8_t>(value);
        }
    }
    TraceSettings(kNewSettingsTrace, s);
    // A processor that is not fully unlocked takes a fixed target only in override mode.
    if (!cpu_msr::FullyUnlocked(hw::ReadMsr(cpu_msr::kFlexRatio)) && s.VoltageTargetMode == 0) s.VoltageTarget = 0;

    completion = 0;
    status = hw::SetVfItem(item, &completion);
    if (status != 0 || completion != 0) {
        Trace("C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage error!!! error code:0x%x \n", completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
