// The overclocking-settings switches of group 0x09: the ratio-setting switch
// (offered only where the turbo ratio limits are programmable) and the BIOS's
// overclocking mode.
#pragma once
#include "items/bios/nvram_items.h"

namespace plugin {

// "Customized ratio setting": answers 2 whatever its field holds; 255 is never written.
class C_CUSTOM_RATIO_ITEM : public firmware::C_OCMR_ITEM {
public:
    C_CUSTOM_RATIO_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset);
    void GetItem(ItemStatus* pStatus) override;
    void SetItem(ItemStatus* pStatus) override;
};

// "Vexo Overclocking": the field as it is, never flagged as the default.
class C_OC_PROFILE_ITEM : public firmware::C_OCMR_ITEM {
public:
    C_OC_PROFILE_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset)
        : firmware::C_OCMR_ITEM(descriptor, width, offset) {}
    void GetItem(ItemStatus* pStatus) override;
};

}  // namespace plugin
