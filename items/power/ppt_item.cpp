#include "items/power/ppt_item.h"

#include "items/bios/hidden_items.h"
#include "platform/trace.h"

namespace plugin {
namespace {

using firmware::ReadHiddenItem;
using firmware::WriteHiddenItem;

constexpr uint32_t kPowerScale = 0xFF000000;  // tenths of a watt
constexpr int32_t kPowerStep = 100;
constexpr int32_t kLimitStep = 1;

bool WriteBothLimits(uint32_t pl1, uint32_t pl2) { return hw::WritePackagePowerLimits(&pl1, &pl2); }

}  // namespace

C_PPT_ITEM::C_PPT_ITEM(const ItemDescriptor& descriptor, PptRole role, const PptSources* sources)
    : C_ITEM(descriptor), role_(role), sources_(sources) {
    ctdpLimitsKnown_ = firmware::TryReadHiddenItem(sources_->ctdpPowerLimit1, &CtdpPowerLimit1_);
    Trace("CtdpPowerLimit1:%d\n", CtdpPowerLimit1_);
    ctdpLimitsKnown_ = firmware::TryReadHiddenItem(sources_->ctdpPowerLimit2, &CtdpPowerLimit2_) && ctdpLimitsKnown_;
    Trace("CtdpPowerLimit2:%d\n", CtdpPowerLimit2_);
    const int32_t generation = ReadHiddenItem(sources_->cpuGeneration);
    Trace("CpuGeneration:%d\n", generation);
    const uint8_t refresh = static_cast<uint8_t>(ReadHiddenItem(sources_->isRplRefresh));
    Trace("IsRplRefresh:%d\n", refresh);
    const int32_t cores = ReadHiddenItem(sources_->supportedCores);
    Trace("NumberOfSupportedCores:%d\n", cores);
    const int32_t atomCores = ReadHiddenItem(sources_->supportedAtomCores);
    Trace("NumberOfSupportedAtomCores:%d\n", atomCores);

    const int16_t tdp = hw::ReadPackageTdp();
    Trace("PackageTdp:%d\n", tdp);
    hw::GetCtdpOptimizeValue(static_cast<uint32_t>(generation), refresh, static_cast<uint32_t>(cores),
                             static_cast<uint32_t>(atomCores), static_cast<uint32_t>(tdp), &ctdpOptimizeValue_);
    Trace("GetCtdpOptimizeValue:%d\n", ctdpOptimizeValue_);

    const int32_t savingMode = ReadHiddenItem(sources_->powerSavingMode);
    Trace("PowerSavingMode:%d\n", savingMode);
    powerSaving_ = static_cast<uint8_t>(savingMode);

    // The optimized limit applies only where the board knows one and the BIOS sets neither limit itself;
    // otherwise the switch is cleared in the BIOS too. The first of the four items to get here decides,
    // and the hidden item's cache shows the later ones the cleared value.
    const int32_t biosPl1 = ReadHiddenItem(sources_->biosPl1Setting);
    const int32_t biosPl2 = ReadHiddenItem(sources_->biosPl2Setting);
    if (ctdpOptimizeValue_ == 0 || biosPl1 != 0 || biosPl2 != 0) {
        powerSaving_ = 0;
        WriteHiddenItem(sources_->powerSavingMode, 0);
    }
    if (powerSaving_ == 1) WriteBothLimits(ctdpOptimizeValue_, ctdpOptimizeValue_);

    switch (role_) {
        case PptRole::Control:
            if (ctdpOptimizeValue_ == 0) descriptor_.flags |= ITEM_FLAG_HIDDEN;
            break;
        case PptRole::Limit:
            descriptor_.minimum = 0;
            descriptor_.step = kLimitStep;
            descriptor_.count = 0xFFF / kLimitStep + 1;
            break;
        case PptRole::Power:
            descriptor_.minimum = kPowerScale;
            descriptor_.step = kPowerStep;
            descriptor_.count = 4095000 / kPowerStep + 1;
            break;
        case PptRole::LimitsAsExpected:
            break;
    }
}

bool C_PPT_ITEM::LimitsAsExpected(bool* expected) const {
    int32_t pl1 = 0;
    int32_t pl2 = 0;
    hw::ReadPackagePowerLimits(&pl1, &pl2);
    Trace("PP1[W]:%d\n", pl1);
    Trace("PP2[W]:%d\n", pl2);
    int32_t biosPl1 = 0;
    int32_t biosPl2 = 0;
    // What the BIOS set is part of the answer: without it (or the BIOS's limits) there is none.
    const bool known = firmware::TryReadHiddenItem(sources_->biosPl1Setting, &biosPl1) &&
                       firmware::TryReadHiddenItem(sources_->biosPl2Setting, &biosPl2) && ctdpLimitsKnown_;
    const bool pl1Expected = pl1 == ctdpOptimizeValue_ || (biosPl1 == 0 && pl1 == CtdpPowerLimit1_);
    const bool pl2Expected = pl2 == ctdpOptimizeValue_ || (biosPl2 == 0 && pl2 == CtdpPowerLimit2_);
    *expected = pl1Expected && pl2Expected;
    return known;
}

void C_PPT_ITEM::GetItem(ItemStatus* pStatus) {
    switch (role_) {
        case PptRole::Control:
            pStatus->value = powerSaving_;
            break;
        case PptRole::Limit: {
            int32_t pl1 = 0;
            int32_t pl2 = 0;
            hw::ReadPackagePowerLimits(&pl1, &pl2);
            pStatus->value = pl2;
            Trace("Get item PL2[W]:%d\n", pl2);
            break;
        }
        case PptRole::Power:
            pStatus->value = hw::SamplePackagePower(&sample_);
            break;
        case PptRole::LimitsAsExpected: {
            bool expected = false;
            if (!LimitsAsExpected(&expected)) {
                pStatus->status = STATUS_FAILED;
                return;
            }
            pStatus->value = expected ? 1 : 0;
            break;
        }
    }
    pStatus->status = STATUS_OK;
}

bool C_PPT_ITEM::SetLimits(int32_t watts) const {
    if (watts != 0) return WriteBothLimits(static_cast<uint32_t>(watts), static_cast<uint32_t>(watts));
    // 0 gives the package back to the BIOS's limits, when the BIOS named them: with neither known the
    // limits stay as they are rather than fall to the processor's minimum.
    if (CtdpPowerLimit1_ == 0 && CtdpPowerLimit2_ == 0) return true;
    return WriteBothLimits(static_cast<uint32_t>(CtdpPowerLimit1_), static_cast<uint32_t>(CtdpPowerLimit2_));
}

void C_PPT_ITEM::SetItem(ItemStatus* pStatus) {
    // A value the item does not offer is refused before any register or BIOS field is touched: only a
    // request inside the range is narrowed to the processor's own limits.
    if (!IndexInRange(pStatus->value)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    // The package limits are programmed at once, whatever the caller's operation.
    switch (role_) {
        case PptRole::Control: {
            powerSaving_ = static_cast<uint8_t>(pStatus->value);
            const bool stored = WriteHiddenItem(sources_->powerSavingMode, powerSaving_) != STATUS_FAILED;
            ItemStatus limit{};
            limit.status = STATUS_OK;  // no limit to program
            limit.operation = pStatus->operation;
            C_ITEM* limitItem = *sources_->limitItem;
            if (limitItem != nullptr && powerSaving_ == 0) {
                limit.value = 0;
                limitItem->SetItem(&limit);
            } else if (limitItem != nullptr && powerSaving_ == 1 && ctdpOptimizeValue_ != 0) {
                limit.value = ctdpOptimizeValue_;
                limitItem->SetItem(&limit);
            }
            // The host learns that the BIOS did not keep the state, or that the processor's limits are
            // locked against the switch.
            pStatus->status = stored && limit.status == STATUS_OK ? STATUS_OK : STATUS_FAILED;
            return;
        }
        case PptRole::Limit:
            // Limits the BIOS locked cannot be programmed: the host must not believe they were.
            pStatus->status = SetLimits(pStatus->value) ? STATUS_OK : STATUS_FAILED;
            return;
        case PptRole::Power:
        case PptRole::LimitsAsExpected:
            break;
    }
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
