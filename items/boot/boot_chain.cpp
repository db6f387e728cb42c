// Group 0x10 (boot): the item table, in creation order.
#include "items/bios/nvram_items.h"
#include "items/boot/enter_setup_item.h"
#include "items/chains.h"

namespace plugin {

namespace {

using firmware::C_SETUP_ITEM;

// Count has to stay last, so that it equals the number of real slots before it.
enum class BootSlot : uint8_t { Header, EnterSetup, FastBoot, BootModeAfterG3, Count };
using enum BootSlot;

// constinit rules out run-time initialisation, so the slots are ready before any dynamic
// initialiser could use them.
constinit ItemSlots<BootSlot> g_slots;

// Two labels, matching .count = 2 in the table entry; keep the two in step.
constexpr const char* kFastBootLabels[] = {"Disabled", "Auto"};
constexpr const char* kBootModeAfterG3Labels[] = {"Normal Boot", "Fast Boot"};

// The "Setup" bytes behind the options: C_SETUP_ITEM (width, offset).
constexpr uint32_t kFastBootOffset = 2;
constexpr uint32_t kBootModeAfterG3Offset = 0xD39;

constexpr ItemEntry kBootItems[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[Header], {.id = 0x100600A0, .flags = ITEM_FLAG_HIDDEN}),
    MakeEntry<C_ENTER_SETUP_ITEM>(Offer::Offered, g_slots[EnterSetup],
                                  {.id = 0x10070002, .name = "Enter Bios Setting", .step = 1, .count = 2}),
    MakeEntry<C_SETUP_ITEM, 1u, kFastBootOffset>(Offer::Offered, g_slots[FastBoot],
                                                 {.id = 0x10080003, .name = "Fast Boot", .count = 2},
                                                 kFastBootLabels),
    MakeEntry<C_SETUP_ITEM, 1u, kBootModeAfterG3Offset>(Offer::Offered, g_slots[BootModeAfterG3],
                                                        {.id = 0x10080004, .name = "Boot mode afer G3", .count = 2},
                                                        kBootModeAfterG3Labels),
};
static_assert(g_slots.EachFilledOnceBy(kBootItems));
static_assert(OfferedRows(kBootItems) == kOfferedRows.boot);

}  // namespace

// The array has static storage, so its entries outlive any chain made from it.
ItemChain BootChain() { return kBootItems; }

}  // namespace plugin
