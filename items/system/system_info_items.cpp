// Group 0x00: words about the plug-in itself; no hardware behind them.
#include "items/chains.h"

namespace plugin {

namespace {

enum class SystemInfoSlot : uint8_t { Header, ItemFlag, ItemCapability, ItemControl, NewCpuInstalled, Anonymous, Count };
using enum SystemInfoSlot;

constinit ItemSlots<SystemInfoSlot> g_slots;

constexpr ItemEntry kSystemInfoItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Header], {.id = 0x000600A0, .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0x40>(Offer::Offered, g_slots[ItemFlag],
                                  {.id = 0x00060001, .name = "Item flag", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0>(Offer::Offered, g_slots[ItemCapability],
                               {.id = 0x00060008, .name = "Item capability", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0>(Offer::Offered, g_slots[ItemControl],
                               {.id = 0x00060009, .name = "Item control", .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_CONST_ITEM, 0>(Offer::Offered, g_slots[NewCpuInstalled],
                               {.id = 0x00070005, .name = "New CPU Installed", .flags = ITEM_FLAG_HIDDEN,
                                .step = 1, .count = 2}),
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Anonymous], {.id = 0x0006000C, .flags = ITEM_FLAG_HIDDEN}),
};
static_assert(g_slots.EachFilledOnceBy(kSystemInfoItems));
static_assert(OfferedRows(kSystemInfoItems) == kOfferedRows.systemInfo);

}  // namespace

ItemChain SystemInfoChain() { return kSystemInfoItems; }

}  // namespace plugin
