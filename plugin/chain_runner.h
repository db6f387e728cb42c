// Running the registration chains: creating each row's item in the arena and
// offering it to the host's registry.
#pragma once
#include "items/chains.h"
#include "model/arena.h"
#include "model/chain.h"

namespace plugin {

// Runs one creation step; returns the next step, or null after the last one.
const ItemEntry* RunCreationStep(ItemChain chain, const ItemEntry* step, ItemArena& arena);

// Runs a chain's steps from its first until a step returns nothing.
void RunChain(ItemChain chain, ItemArena& arena);

// Runs the twelve chains in order in the plug-in's arena.
void RunAllChains();

// The slot of an item created by any chain (null when the id is unknown).
C_ITEM** FindItemSlot(ItemId id);

}  // namespace plugin
