// The board variants whose missing parts take items away from the host: each
// such item is still created, but marks itself internal and is not offered.
// Every board variant not listed offers what the default board offers.
#pragma once
#include <cstring>
#include <vector>

#include "model/item_types.h"

namespace test_support {

struct ItemsMadeInternal {
    const char* profile;
    std::vector<ItemId> items;
};

inline const std::vector<ItemsMadeInternal>& BoardVariantsMakingItemsInternal() {
    static const std::vector<ItemsMadeInternal> variants = {
        // The cache ratio needs ring ratio overclocking, which a locked part, a busy mailbox or one that
        // rejects the query does not report; the custom turbo ratios need programmable turbo ratio limits.
        {"k900b-locked", {0x030600FD, 0x09060001}},
        {"k900b-locked-65w", {0x030600FD, 0x09060001}},
        {"k900b-no-ring-oc", {0x030600FD}},
        {"k900b-mailbox-busy", {0x030600FD}},
        {"k900b-mailbox-rejects", {0x030600FD}},
        // The L2 voltage needs efficient cores.
        {"k900b-no-ecores", {0x030D0026}},
        // Graphics ratio and graphics voltage need the integrated graphics device; the regulator's
        // graphics settings need it in use (present with its VGA function on).
        {"k900b-no-igd", {0x03010060, 0x03020061, 0x0E08002A, 0x0E08002B, 0x0E070072, 0x0E010075}},
        {"k900b-igd-vga-off", {0x0E08002A, 0x0E08002B, 0x0E070072, 0x0E010075}},
    };
    return variants;
}

// The items the profile makes internal (none for a board that lacks nothing).
inline std::vector<ItemId> ItemsMadeInternalOn(const char* profile) {
    for (const ItemsMadeInternal& v : BoardVariantsMakingItemsInternal())
        if (std::strcmp(v.profile, profile) == 0) return v.items;
    return {};
}

}  // namespace test_support
