// Registration chains: an item table per group, created row by row.
#pragma once
#include <cstdint>
#include <new>
#include <span>

#include "plugin/arena.h"
#include "plugin/items.h"

// Builds a class's object in place from the descriptor and the table's
// class arguments.
using ItemConstructor = C_ITEM* (*)(void* memory, const ItemDescriptor& descriptor);

template <class Item, auto... Args>
C_ITEM* ConstructItem(void* memory, const ItemDescriptor& descriptor) {
    return new (memory) Item(descriptor, Args...);
}

enum class Offer : uint8_t { Offered, Hidden };

// One creation step: the item's ten words, its class, and its slot.
struct ItemEntry {
    ItemDescriptor descriptor;
    ItemConstructor construct;
    uint32_t size;
    C_ITEM** slot;
    Offer offer;
};

template <class Item, auto... Args>
constexpr ItemEntry MakeEntry(Offer offer, C_ITEM** slot, const ItemDescriptor& descriptor) {
    return ItemEntry{descriptor, &ConstructItem<Item, Args...>, sizeof(Item), slot, offer};
}

using ItemChain = std::span<const ItemEntry>;

// Runs one creation step; returns the next step, or null after the last one.
const ItemEntry* RunCreationStep(ItemChain chain, const ItemEntry* step, ItemArena& arena);

// Runs a chain's steps from its first until a step returns nothing.
void RunChain(ItemChain chain, ItemArena& arena);

// The twelve chains of the plug-in, in the order they run.
void RunAllChains();

// The slot of an item created by any chain (null when the id is unknown).
C_ITEM** FindItemSlot(ItemId id);
