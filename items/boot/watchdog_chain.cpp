// Group 0x11 (watchdog): the item table, in creation order.
#include "items/boot/watchdog_item.h"
#include "items/chains.h"

namespace plugin {

namespace {

// Count stays last: its value, 2, equals the number of slots named before it.
enum class WatchdogSlot : uint8_t { Header, Watchdog, Count };
using enum WatchdogSlot;

constinit ItemSlots<WatchdogSlot> g_slots;

constexpr ItemEntry kWatchdogItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Header], {.id = 0x110600A0, .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_WATCHDOG_ITEM>(Offer::Offered, g_slots[Watchdog],
                               {.id = 0x11060007, .name = "Watch Dog Timer", .flags = ITEM_FLAG_BIT27}),
};
static_assert(g_slots.EachFilledOnceBy(kWatchdogItems));
static_assert(OfferedRows(kWatchdogItems) == kOfferedRows.watchdog);

}  // namespace

ItemChain WatchdogChain() { return kWatchdogItems; }

}  // namespace plugin
