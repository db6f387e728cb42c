// Group 0x00: words about the plug-in itself; no hardware behind them.
#include "plugin/chains.h"

namespace plugin {

namespace {

// Each row below takes the address of its own element here, and FindItemSlot hands that address
// out, so a new row needs a new element and an index no other row uses. Static storage is what
// lets the constexpr table hold these addresses.
C_ITEM* g_slots[6];

// FindItemSlot returns the first entry whose id matches, and this chain stands first in
// kChainOrder, so an id repeated here would hide the later group's item from it.
constexpr ItemEntry kSystemInfoItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, &g_slots[0], {.id = 0x000600A0, .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0x40>(Offer::Offered, &g_slots[1],
                                  {.id = 0x00060001, .name = "Item flag", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0>(Offer::Offered, &g_slots[2],
                               {.id = 0x00060008, .name = "Item capability", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0>(Offer::Offered, &g_slots[3],
                               {.id = 0x00060009, .name = "Item control", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0>(Offer::Offered, &g_slots[4],
                               {.id = 0x00070005, .name = "New CPU Installed", .flags = ITEM_FLAG_HIDDEN,
                                .step = 1, .count = 2}),
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, &g_slots[5], {.id = 0x0006000C, .flags = ITEM_FLAG_HIDDEN}),
};

}  // namespace

ItemChain SystemInfoChain() { return kSystemInfoItems; }

}  // namespace plugin
