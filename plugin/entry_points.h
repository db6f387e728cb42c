// Per-item entry points. Each offered item is bound, in registration order,
// to one of a fixed set of generated cdecl thunks; a thunk reads the item's
// slot at call time.
#pragma once
#include <cstdint>

#include "items/chains.h"
#include "model/items.h"
#include "plugin/registry.h"

namespace plugin {

struct ItemEntryPoints {
    ItemInfoProc info;
    ItemGetProc get;
    ItemSetProc set;
};

// One set for every row the tables offer.
inline constexpr uint32_t kMaxRegisteredItems = kOfferedRows.Total();

// Binds the next free thunk triple to the slot; false when all are taken.
bool BindEntryPoints(C_ITEM** slot, ItemEntryPoints* out);
uint32_t BoundEntryPointCount();
// Frees every thunk (each then answers nothing until bound again). For a
// process that builds the chains more than once, as the tests do; the
// library itself binds once, at load.
void UnbindEntryPoints();

}  // namespace plugin
