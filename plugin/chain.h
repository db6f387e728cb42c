// Item tables: the rows a group's registration chain creates, one by one.
#pragma once
#include <cstdint>
#include <new>
#include <span>

#include "plugin/items.h"

namespace plugin {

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

}  // namespace plugin
