/*
 * Gives each bound item three functions that need no context argument, by generating one thunk
 * triple per table index at compile time. BindEntryPoints hands the triples out in order and
 * records the item's slot under the same index, so a thunk can find its item from its template
 * number alone.
 */
#include "plugin/entry_points.h"

#include <array>
#include <utility>

namespace plugin {

namespace {

C_ITEM** g_boundSlots[kMaxRegisteredItems];
uint32_t g_boundCount = 0;

C_ITEM* BoundItem(uint32_t index) {
    C_ITEM** slot = g_boundSlots[index];
    // Both a free index and a slot still without an item give null; the thunk then returns and
    // leaves the caller's record untouched.
    return slot != nullptr ? *slot : nullptr;
}

template <uint32_t N>
void KCDECL InfoThunk(ItemDescriptor* descriptor) {
    if (C_ITEM* item = BoundItem(N)) item->GetInfo(descriptor);
}

template <uint32_t N>
void KCDECL GetThunk(ItemStatus* pStatus) {
    if (C_ITEM* item = BoundItem(N)) GuardedGetItem(item, pStatus);
}

template <uint32_t N>
void KCDECL SetThunk(ItemStatus* pStatus) {
    if (C_ITEM* item = BoundItem(N)) GuardedSetItem(item, pStatus);
}

template <uint32_t... N>
constexpr std::array<ItemEntryPoints, sizeof...(N)> MakeThunks(std::integer_sequence<uint32_t, N...>) {
    return {{{&InfoThunk<N>, &GetThunk<N>, &SetThunk<N>}...}};
}

constexpr auto kThunks = MakeThunks(std::make_integer_sequence<uint32_t, kMaxRegisteredItems>());

}  // namespace

bool BindEntryPoints(C_ITEM** slot, ItemEntryPoints* out) {
    if (g_boundCount >= kMaxRegisteredItems) return false;
    g_boundSlots[g_boundCount] = slot;
    *out = kThunks[g_boundCount];
    ++g_boundCount;
    return true;
}

uint32_t BoundEntryPointCount() { return g_boundCount; }

void UnbindEntryPoints() {
    for (auto& slot : g_boundSlots) slot = nullptr;
    g_boundCount = 0;
}

}  // namespace plugin
