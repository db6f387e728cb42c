// Group 0x13 (lighting): the item table, in creation order. The group has no
// header; the switches read "GLIM WDL", so it comes first.
#include "items/boot/led_items.h"
#include "items/chains.h"

namespace plugin {

namespace {

enum class LightingSlot : uint8_t { GlimWdl, S0Switch, S5Switch, Count };
using enum LightingSlot;

constinit ItemSlots<LightingSlot> g_slots;
C_ITEM* const* GlimWdlSlot() { return g_slots[GlimWdl]; }

// The bytes of "SetupLedData": (width, offset).
constexpr uint32_t kGlimWdlOffset = 3;
constexpr uint32_t kS0SwitchOffset = 4;
constexpr uint32_t kS5SwitchOffset = 5;

constexpr ItemEntry kLightingItems[] = {
    MakeEntry<C_LED_WDL_ITEM, 1u, kGlimWdlOffset>(
        Offer::Offered, g_slots[GlimWdl],
        {.id = 0x13060056, .name = "GLIM WDL", .defaultValue = 1, .step = 1, .count = 2}),
    MakeEntry<C_LED_SWITCH_ITEM, 1u, kS0SwitchOffset, &GlimWdlSlot, WdlLock::FreezesWhileOn>(
        Offer::Offered, g_slots[S0Switch],
        {.id = 0x13060040, .name = "RGB LED S0 Switch", .defaultValue = 1, .step = 1, .count = 2}),
    MakeEntry<C_LED_SWITCH_ITEM, 1u, kS5SwitchOffset, &GlimWdlSlot, WdlLock::None>(
        Offer::Offered, g_slots[S5Switch],
        {.id = 0x13060044, .name = "RGB LED S5 Switch", .defaultValue = 1, .step = 1, .count = 2}),
};
static_assert(g_slots.EachFilledOnceBy(kLightingItems));
static_assert(OfferedRows(kLightingItems) == kOfferedRows.lighting);

}  // namespace

ItemChain LightingChain() { return kLightingItems; }

}  // namespace plugin
