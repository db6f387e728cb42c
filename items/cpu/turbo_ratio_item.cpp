#include "items/cpu/turbo_ratio_item.h"

#include "items/bios/hidden_items.h"
#include "hw/msr.h"
#include "hw/oc_mailbox.h"
#include "items/cpu/core_select_item.h"
#include "items/cpu/cpu_msrs.h"
#include "items/cpu/ratio_staging.h"
#include "platform/os.h"
#include "platform/trace.h"

namespace plugin {

// Namespace scope makes these start as zeros, and a zero entry is what the commits take as
// "nothing staged for this group". A commit does not clear its table, so a ratio staged once is
// written again by later commits.
uint8_t PCoreLiveRatios[kCoreGroups];
uint8_t PCoreBiosRatios[kCoreGroups];
uint8_t ECoreLiveRatios[kCoreGroups];
uint8_t ECoreBiosRatios[kCoreGroups];
uint8_t PCoreGroupCount;

namespace {

constexpr uint32_t kPowerManagementLeaf = 6;
constexpr uint32_t kTurboAvailable = 1u << 1;  // EAX
constexpr int32_t kBiosCommitValue = 2;

// CPUID leaf 6 reports Turbo Boost availability in EAX bit 1; regs[0] is EAX.
bool CpuidHasTurbo() {
    uint32_t regs[4] = {};
    os::Cpuid(kPowerManagementLeaf, 0, regs);
    return (regs[0] & kTurboAvailable) != 0;
}

}  // namespace

C_TURBO_RATIO_ITEM::C_TURBO_RATIO_ITEM(const ItemDescriptor& descriptor, const TurboRatioRow* row)
    : C_ITEM(descriptor), row_(row) {
    if (row->defaultView) return;
    const uint64_t platformInfo = hw::ReadMsr(cpu_msr::kPlatformInfo);
    const uint64_t flex = hw::ReadMsr(cpu_msr::kFlexRatio);
    int32_t biosBase = 0;
    if (!row->baseFromPlatformInfo) baseKnown_ = firmware::TryReadHiddenItem(CpuItemSlot(row->baseRatio), &biosBase);
    const uint32_t base = row->baseFromPlatformInfo ? cpu_msr::BaseRatio(platformInfo) : static_cast<uint8_t>(biosBase);
    uint32_t minimum = base;
    if (!cpu_msr::TurboLimitsProgrammable(platformInfo)) {
        descriptor_.flags |= ITEM_FLAG_HIDDEN;
    } else if (!cpu_msr::TurboDisengaged(hw::ReadMsr(cpu_msr::kMiscEnable)) && cpu_msr::FlexRatio(flex) != 0) {
        minimum = cpu_msr::FlexRatio(flex);
    }
    descriptor_.minimum = (descriptor_.minimum & 0xFF000000u) | minimum;
    if (!CpuidHasTurbo()) descriptor_.flags |= ITEM_FLAG_HIDDEN;

    hw::OcCapability capability{.MaxRatio = 0, .RatioOcSupported = 0, .CapabilityBit9 = 0,
                                .CapabilityBit10 = 0, .DomainId = hw::kOcDomainCores};
    uint32_t completion = 0xFF;
    hw::GetOcCapability(&capability, &completion);
    if (completion != 0) return;
    if (capability.RatioOcSupported == 0) descriptor_.flags |= ITEM_FLAG_HIDDEN;
    const int32_t top = cpu_msr::FullyUnlocked(flex) ? capability.MaxRatio
                                                     : cpu_msr::GroupRatio(hw::ReadMsr(row->ratioMsr), 0);
    // A flex ratio above the top ratio leaves nothing to choose, never a negative count.
    const int32_t count = top - static_cast<int32_t>(minimum) + 1;
    // Without the base from the BIOS the indexes mean nothing: no range to offer.
    descriptor_.count = count > 0 && baseKnown_ ? count : 0;
}

void C_TURBO_RATIO_ITEM::GetItem(ItemStatus* pStatus) {
    const uint32_t group = static_cast<uint32_t>(firmware::ReadHiddenItem(CpuItemSlot(row_->select)));
    Trace("C_TURBO_RATIO_ITEM::GetItem  = 0x%X, ItemStatus.value = 0x%X\n", GetId(), group);
    if (group < kCoreGroups) {
        if (!baseKnown_) {  // the BIOS did not answer the base ratio: an index would mean nothing
            pStatus->status = STATUS_FAILED;
            return;
        }
        if (cpu_msr::TurboDisengaged(hw::ReadMsr(cpu_msr::kMiscEnable))) {
            pStatus->value = 0;
        } else {
            int32_t biosRatio = 0;
            if (row_->defaultView &&
                !firmware::TryReadHiddenItem(CpuItemSlot(CpuSlotAt(row_->firstDefaultRatio, group)), &biosRatio)) {
                pStatus->status = STATUS_FAILED;  // the BIOS did not answer: no ratio to report
                return;
            }
            const uint32_t ratio = row_->defaultView ? static_cast<uint8_t>(biosRatio)
                                                     : cpu_msr::GroupRatio(hw::ReadMsr(row_->ratioMsr), group);
            pStatus->value = ratio > GetMinimum() ? static_cast<int32_t>(ratio - GetMinimum()) : 0;
        }
    }
    Trace("C_TURBO_RATIO_ITEM::GetItem  = 0x%X\n", pStatus->value);
    pStatus->status = STATUS_OK;
}

void C_TURBO_RATIO_ITEM::SetItem(ItemStatus* pStatus) {
    if (row_->defaultView) {
        pStatus->status = STATUS_OK;
        return;
    }
    Trace("C_TURBO_RATIO_ITEM::SetItem 0x%X, pStatus->value = 0x%X, pStatus->operation = 0x%X\n", GetId(),
          pStatus->value, pStatus->operation);
    const uint32_t group = static_cast<uint32_t>(firmware::ReadHiddenItem(CpuItemSlot(row_->select)));
    Trace("C_TURBO_RATIO_ITEM::SetItem ItemStatus.value = 0x%X, SwPatchFlag = 0x%X\n", group, SwPatchFlag);
    pStatus->status = STATUS_OK;
    if (!baseKnown_) {  // the indexes mean nothing without the base ratio
        pStatus->status = STATUS_FAILED;
        return;
    }
    // A ratio to stage must be one of the item's indexes; a refusal changes nothing.
    if (group < kCoreGroups && (pStatus->operation & (OP_APPLY | OP_STORE)) != 0 && !IndexInRange(pStatus->value)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    if (pStatus->operation & OP_APPLY)
        SetLive(pStatus, group);
    else if (pStatus->operation & OP_STORE)
        SetBios(pStatus, group);
}

void C_TURBO_RATIO_ITEM::SetLive(ItemStatus* pStatus, uint32_t group) {
    if (group < kCoreGroups) {
        // Only stages the ratio itself (index plus minimum); the processor is untouched until the
        // commit.
        row_->liveRatios[group] = static_cast<uint8_t>(pStatus->value + static_cast<int32_t>(GetMinimum()));
    } else if (group == C_CORE_SELECT_ITEM::kCommit && SwPatchFlag == 1) {
        // Ratios staged for the BIOS wait in the settings variable instead of the processor.
        WriteStagedBiosRatios(pStatus, true);
    } else if (group == C_CORE_SELECT_ITEM::kCommit) {
        if (!CommitLive(pStatus)) return;
    } else {
        pStatus->status = STATUS_FAILED;
    }
    // Staging a live ratio cancels a pending BIOS patch, so the next live commit writes the MSR.
    SwPatchFlag = 0;
}

bool C_TURBO_RATIO_ITEM::CommitLive(ItemStatus* pStatus) {
    uint64_t limits = hw::ReadMsr(row_->ratioMsr);
    for (uint32_t i = 0; i < kCoreGroups; ++i)
        if (row_->liveRatios[i] != 0)
            limits = (limits & ~(0xFFull << (8 * i))) | uint64_t{row_->liveRatios[i]} << (8 * i);
    hw::WriteMsr(row_->ratioMsr, limits);
    if (!row_->commitsRatioCeiling || !cpu_msr::FullyUnlocked(hw::ReadMsr(cpu_msr::kFlexRatio))) return true;

    // The BIOS's group count is outside input: never search past the eight groups.
    const uint32_t groups = PCoreGroupCount < kCoreGroups ? PCoreGroupCount : kCoreGroups;
    uint8_t largest = 0;
    for (uint32_t i = 0; i < groups; ++i)
        if (row_->liveRatios[i] > largest) largest = row_->liveRatios[i];

    hw::VfItem item{.VfSettings = {}, .SubIndex = 0, .DomainId = hw::kOcDomainCores};
    uint32_t completion = 0;
    uint32_t status = hw::GetVfItem(&item, &completion);
    if (status != 0 || completion != 0) {
        Trace("[C_TURBO_RATIO_ITEM::SetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage error!!! error "
              "code:0x%x \n",
              completion);
        pStatus->status = STATUS_FAILED;
        return false;
    }
    item.VfSettings.MaxOcRatio = largest;
    Trace("VfItem.VfSettings.VoltageTargetMode  = 0x%X\n", item.VfSettings.VoltageTargetMode);
    Trace("VfItem.VfSettings.VoltageTarget  = 0x%X\n", item.VfSettings.VoltageTarget);
    Trace("VfItem.VfSettings.MaxOcRatio  = 0x%X\n", item.VfSettings.MaxOcRatio);
    Trace("VfItem.VfSettings.VoltageOffset  = 0x%X\n", item.VfSettings.VoltageOffset);
    completion = 0;
    status = hw::SetVfItem(item, &completion);
    if (status != 0 || completion != 0) {
        Trace("[C_TURBO_RATIO_ITEM::SetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage error!!! error "
              "code:0x%x \n",
              completion);
        pStatus->status = STATUS_FAILED;
        return false;
    }
    return true;
}

void C_TURBO_RATIO_ITEM::SetBios(ItemStatus* pStatus, uint32_t group) {
    if (group < kCoreGroups) {
        row_->biosRatios[group] = static_cast<uint8_t>(pStatus->value + static_cast<int32_t>(GetMinimum()));
    } else if (group == C_CORE_SELECT_ITEM::kCommit) {
        bool written = WriteStagedBiosRatios(pStatus, false);
        C_ITEM** commit = CpuItemSlot(row_->biosCommit);
        ItemStatus local{};
        // Fills the record from the item first, then overrides just the value and the operation
        // for the store.
        if (*commit != nullptr) (*commit)->GetItem(&local);
        local.value = kBiosCommitValue;
        local.operation = OP_STORE;
        if (*commit != nullptr) (*commit)->SetItem(&local);
        // Success needs every staged ratio and the commit byte to have been stored.
        written = written && *commit != nullptr && local.status == STATUS_OK;
        pStatus->status = written ? STATUS_OK : STATUS_FAILED;
    } else {
        pStatus->status = STATUS_FAILED;
    }
    SwPatchFlag = 1;
}

bool C_TURBO_RATIO_ITEM::WriteStagedBiosRatios(ItemStatus* pStatus, bool asStore) {
    bool written = true;
    for (uint32_t i = 0; i < kCoreGroups; ++i) {
        // Groups never staged keep the setting they have in the BIOS.
        if (row_->biosRatios[i] == 0) continue;
        C_ITEM* hidden = *CpuItemSlot(CpuSlotAt(row_->firstBiosRatio, i));
        if (hidden == nullptr) {
            // A missing hidden item makes the result a failure, but the remaining groups are still
            // written.
            written = false;
            continue;
        }
        // The hidden item takes the ratio itself, not an index. The caller's record is reused, so
        // its value is overwritten here.
        pStatus->value = row_->biosRatios[i];
        if (asStore) pStatus->operation = OP_STORE;
        hidden->SetItem(pStatus);
        // Accumulated, because each SetItem overwrites the status and a later success would
        // otherwise mask an earlier failure.
        written = written && pStatus->status == STATUS_OK;
    }
    pStatus->status = written ? STATUS_OK : STATUS_FAILED;
    return written;
}

}  // namespace plugin
