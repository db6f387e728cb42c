#include "items/cpu/gt_ratio_item.h"

#include "hw/igd.h"
#include "hw/mmio.h"
#include "hw/oc_mailbox.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr KesmoPhysAddr kRatioOverride = 0xFEDC5994;  // 0xFF = none
constexpr KesmoPhysAddr kMaxRatio = 0xFEDC5998;
constexpr uint8_t kNoOverride = 0xFF;
constexpr uint16_t kGraphicsVendorId = 0x8086;

}  // namespace

GT_RATIO_ITEM::GT_RATIO_ITEM(const ItemDescriptor& descriptor, const GtRatioRow* row)
    : C_ITEM(descriptor), row_(row) {
    Trace("GT_RATIO_ITEM::Constructor Start...\n");
    hw::ReadIgdInUse(&hw::IGD_OR_OGD);
    uint16_t vendorId = 0xFFFF;
    hw::ReadIgdVendorId(&vendorId);
    if (vendorId != kGraphicsVendorId) {
        descriptor_.flags |= ITEM_FLAG_INTERNAL;
        return;
    }
    uint8_t maxRatio = 0;
    if (hw::MmioRead8(kMaxRatio, &maxRatio) == 0 && maxRatio != 0) SetDefaultValue(maxRatio - 1);

    hw::OcCapability capability{.MaxRatio = 0, .RatioOcSupported = 0, .CapabilityBit9 = 0,
                                .CapabilityBit10 = 0, .DomainId = hw::kOcDomainGraphics};
    uint32_t completion = 0;
    hw::GetOcCapability(&capability, &completion);  // a failed read leaves the record zero: no capability
    if (capability.RatioOcSupported == 0)
        descriptor_.flags |= ITEM_FLAG_HIDDEN;
    else
        descriptor_.count = capability.MaxRatio;
    Trace("GT_RATIO_ITEM::Constructor End...\n");
}

void GT_RATIO_ITEM::GetItem(ItemStatus* pStatus) {
    hw::VfItem item{.VfSettings = {}, .SubIndex = 0, .DomainId = hw::kOcDomainGraphics};
    uint32_t completion = 0;
    const uint32_t status = hw::GetVfItem(&item, &completion);
    if (status != 0 || completion != 0) {
        Trace("[GT_RATIO_ITEM::GetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage error!!! error code:0x%x \n",
              completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    uint8_t ratio = item.VfSettings.MaxOcRatio;
    if (ratio == 0) {
        if (hw::MmioRead8(kRatioOverride, &ratio) != 0 || (ratio == kNoOverride && hw::MmioRead8(kMaxRatio, &ratio) != 0)) {
            pStatus->status = STATUS_FAILED;
            return;
        }
    }
    Trace("[GT_RATIO_ITEM::GetItem]pStatus->value = %d \n", ratio);
    pStatus->value = ratio > 0 ? ratio - 1 : 0;
    pStatus->status = STATUS_OK;
}

void GT_RATIO_ITEM::SetItem(ItemStatus* pStatus) {
    if (!IndexInRange(pStatus->value)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    const auto ratio = static_cast<uint8_t>(pStatus->value + 1);
    hw::VfItem item{.VfSettings = {}, .SubIndex = 0, .DomainId = hw::kOcDomainGraphics};
    uint32_t completion = 0;
    uint32_t status = hw::GetVfItem(&item, &completion);
    if (status != 0 || completion != 0) {
        Trace("[GT_RATIO_ITEM::SetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::GetInternalVoltage error!!! error code:0x%x \n",
              completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    item.VfSettings.MaxOcRatio = ratio;
    completion = 0;
    status = hw::SetVfItem(item, &completion);
    if (status != 0 || completion != 0) {
        Trace("[GT_RATIO_ITEM::SetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage error!!! error code:0x%x \n",
              completion);
        pStatus->status = STATUS_FAILED;
        return;
    }
    hw::MmioWrite8(kRatioOverride, ratio);
    // The BIOS setting follows when the caller asked for OP_STORE.
    pStatus->operation |= OP_APPLY;
    pStatus->value = ratio;
    int32_t stored = STATUS_OK;
    if (C_ITEM* bios = *CpuItemSlot(row_->biosRatio); bios != nullptr) {
        bios->SetItem(pStatus);
        stored = pStatus->status;
    }
    pStatus->value = ratio - 1;
    Trace("[GT_RATIO_ITEM::SetItem]pStatus->value = %X \n", pStatus->value);
    // The ratio runs; a BIOS setting that was asked for and not kept is a failure all the same.
    pStatus->status = stored == STATUS_FAILED ? STATUS_FAILED : STATUS_OK;
}

}  // namespace plugin
