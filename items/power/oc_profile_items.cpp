/*
 * Lays fixed answers and exceptions over plain BIOS field items, leaving the field access itself
 * to the firmware base class.
 */
#include "items/power/oc_profile_items.h"

#include "hw/msr.h"

namespace plugin {
namespace {

constexpr uint32_t MSR_PLATFORM_INFO = 0xCE;
constexpr uint64_t kTurboRatioLimitsProgrammable = 1u << 28;
constexpr int32_t kCustomRatioAnswer = 2;
constexpr int32_t kCustomRatioNoWrite = 255;

}  // namespace

C_CUSTOM_RATIO_ITEM::C_CUSTOM_RATIO_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset)
    : firmware::C_OCMR_ITEM(descriptor, width, offset) {
    // Bit 28 of MSR 0xCE is tested once, at construction; when it is clear the item gains
    // ITEM_FLAG_INTERNAL beside its row's flags.
    if (!(hw::ReadMsr(MSR_PLATFORM_INFO) & kTurboRatioLimitsProgrammable)) descriptor_.flags |= ITEM_FLAG_INTERNAL;
}

void C_CUSTOM_RATIO_ITEM::GetItem(ItemStatus* pStatus) {
    firmware::C_OCMR_ITEM::GetItem(pStatus);  // reads and caches the field on first use
    // A failed read goes back as failed, so the fixed 2 never covers up an unreadable field.
    if (pStatus->status == STATUS_FAILED) return;
    pStatus->value = kCustomRatioAnswer;
    pStatus->status = STATUS_OK;
}

void C_CUSTOM_RATIO_ITEM::SetItem(ItemStatus* pStatus) {
    if (pStatus->value == kCustomRatioNoWrite) {
        pStatus->status = STATUS_OK;
        return;
    }
    firmware::C_OCMR_ITEM::SetItem(pStatus);
}

void C_OC_PROFILE_ITEM::GetItem(ItemStatus* pStatus) {
    firmware::C_OCMR_ITEM::GetItem(pStatus);
    if (pStatus->status != STATUS_FAILED) pStatus->status = STATUS_OK;
}

}  // namespace plugin
