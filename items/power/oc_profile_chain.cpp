// Group 0x09 (overclocking profile): the item table, in creation order.
#include "items/bios/nvram_items.h"
#include "items/power/oc_profile_items.h"
#include "items/power/power_slots.h"
#include "items/chains.h"

namespace plugin {
namespace {

using S = OcProfileSlot;
constinit ItemSlots<S> g_slots;

// Position ties a label to its value, so the nulls at 2 and 4 must stay: they keep "Profile" at 3
// and "Memory EPP" at 5.
constexpr const char* kOcModeLabels[] = {"Auto", "Manual", nullptr, "Profile", nullptr, "Memory EPP"};

constexpr ItemEntry kOcProfileItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[S::Header],
                            {.id = 0x090600A0, .flags = ITEM_FLAG_HIDDEN, .defaultValue = 1}),
    MakeEntry<C_CUSTOM_RATIO_ITEM, 1u, 0x37u>(
        Offer::Offered, g_slots[S::CustomRatio],
        {.id = 0x09060001, .name = "Customized ratio setting", .flags = ITEM_FLAG_HIDDEN, .count = 4}),
    MakeEntry<C_OC_PROFILE_ITEM, 1u, 0u>(
        Offer::Offered, g_slots[S::OcProfile],
        {.id = 0x09080000, .name = "Vexo Overclocking"}, kOcModeLabels),
};
static_assert(g_slots.EachFilledOnceBy(kOcProfileItems));
static_assert(OfferedRows(kOcProfileItems) == kOfferedRows.ocProfile);

}  // namespace

ItemChain OcProfileChain() { return kOcProfileItems; }

}  // namespace plugin
