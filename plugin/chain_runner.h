// Running the registration chains: creating each row's item in the arena and
// offering it to the host's registry.
#pragma once
#include <span>

#include "plugin/arena.h"
#include "plugin/chain.h"

namespace plugin {

// Runs one creation step; returns the next step, or null after the last one.
const ItemEntry* RunCreationStep(ItemChain chain, const ItemEntry* step, ItemArena& arena);

// Runs a chain's steps from its first until a step returns nothing.
void RunChain(ItemChain chain, ItemArena& arena);

// A group's table (see plugin/chains.h).
using ChainSource = ItemChain (*)();

// The twelve chains of the plug-in, in the order they run; places without a
// group hold an empty chain. The one list: the library runs it, lookups and
// the tables' self-check walk it.
std::span<const ChainSource> ChainOrder();

// Runs the twelve chains in order in the plug-in's arena.
void RunAllChains();

// The slot of an item created by any chain (null when the id is unknown).
C_ITEM** FindItemSlot(ItemId id);

}  // namespace plugin
