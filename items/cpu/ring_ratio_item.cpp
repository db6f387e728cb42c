#include "items/cpu/ring_ratio_item.h"

#include "hw/msr.h"
#include "hw/oc_mailbox.h"
#include "items/cpu/cpu_msrs.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr uint32_t kLowestRatio = 8;
constexpr uint64_t kRatioFields = 0x7F7F;  // 14:8 minimum, 6:0 maximum

}  // namespace

C_RING_RATIO_ITEM::C_RING_RATIO_ITEM(const ItemDescriptor& descriptor) : C_ITEM(descriptor) {
    Trace("C_RING_RATIO_ITEM::Constructor Start...\n");
    hw::OcCapability capability{.MaxRatio = 0, .RatioOcSupported = 0, .CapabilityBit9 = 0,
                                .CapabilityBit10 = 0, .DomainId = hw::kOcDomainCache};
    uint32_t completion = 0;
    hw::GetOcCapability(&capability, &completion);  // a failed read leaves the record zero: no capability
    if (capability.RatioOcSupported == 0) {
        descriptor_.flags |= ITEM_FLAG_INTERNAL;
        return;
    }
    descriptor_.minimum = (descriptor_.minimum & 0xFF000000u) | kLowestRatio;
    const int32_t top = cpu_msr::FullyUnlocked(hw::ReadMsr(cpu_msr::kFlexRatio))
                            ? capability.MaxRatio
                            : cpu_msr::RingMaxRatio(hw::ReadMsr(cpu_msr::kRingRatioLimit));
    const int32_t count = top - static_cast<int32_t>(kLowestRatio) + 1;
    descriptor_.count = count > 0 ? count : 0;
    Trace("C_RING_RATIO_ITEM::Constructor End...\n");
}

void C_RING_RATIO_ITEM::GetItem(ItemStatus* pStatus) {
    const int32_t ratio = cpu_msr::RingMaxRatio(hw::ReadMsr(cpu_msr::kRingRatioLimit));
    const int32_t minimum = static_cast<int32_t>(GetMinimum());
    // A ratio at or below the minimum reads as index 0, never as a negative index.
    pStatus->value = ratio > minimum ? ratio - minimum : 0;
    pStatus->status = STATUS_OK;
}

void C_RING_RATIO_ITEM::SetItem(ItemStatus* pStatus) {
    if (!IndexInRange(pStatus->value)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    const uint64_t ratio = static_cast<uint8_t>(pStatus->value + static_cast<int32_t>(GetMinimum())) & 0x7F;
    // Only the two ratio fields change; the other bits go back as read.
    const uint64_t limits = hw::ReadMsr(cpu_msr::kRingRatioLimit);
    hw::WriteMsr(cpu_msr::kRingRatioLimit, (limits & ~kRatioFields) | ratio << 8 | ratio);

    hw::VfItem item{.VfSettings = {}, .SubIndex = 0, .DomainId = hw::kOcDomainCache};
    uint32_t completion = 0;
    uint32_t status = hw::GetVfItem(&item, &completion);
    // A rejected read would leave zeroed settings to write back into the cache domain: stop.
    if (status != 0 || completion != 0) {
        Trace("[C_RING_RATIO_ITEM::SetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage error!!! error "
              "code:0x%x \n",
              completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    item.VfSettings.MaxOcRatio = static_cast<uint8_t>(ratio);
    completion = 0;
    status = hw::SetVfItem(item, &completion);
    if (status != 0 || completion != 0) {
        Trace("[C_RING_RATIO_ITEM::SetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage error!!! error "
              "code:0x%x \n",
              completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
