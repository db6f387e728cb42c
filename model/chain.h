// Item tables: the rows a group's registration chain creates, one by one.
//
// A group names the slots of its rows by an enum of its own whose last
// enumerator is Count, and keeps them in an ItemSlots of that enum. A row
// names its slot, and the slots its item reads, by enumerator, never by
// number:
//
//   enum class FanSlot : uint8_t { Header, Mode, Duty, Count };
//   constinit ItemSlots<FanSlot> g_slots;
//   constexpr ItemEntry kRows[] = {
//       MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_slots[FanSlot::Header], {...}),
//       MakeEntry<C_FAN_MODE_ITEM, 0x2C>(Offer::Offered, g_slots[FanSlot::Mode], {...}, kModeLabels),
//       MakeEntry<C_DUTY_ITEM, g_slots[FanSlot::Mode]>(Offer::Offered, g_slots[FanSlot::Duty], {...}),
//   };
//   static_assert(g_slots.EachFilledOnceBy(kRows));
//
// Per-item constants (registers, BIOS offsets, scale factors, device
// addresses, the slots an item reads) are the row's class arguments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "model/items.h"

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
    uint32_t labelCount = 0;  // length of the option list the row was given (0: none)
};

template <class Item, auto... Args>
constexpr ItemEntry MakeEntry(Offer offer, C_ITEM** slot, const ItemDescriptor& descriptor) {
    return ItemEntry{descriptor, &ConstructItem<Item, Args...>, sizeof(Item), slot, offer};
}

// Reached only when a row's count disagrees with its option list: not
// constexpr, so a table that reaches it is no constant expression and does
// not compile.
inline void OptionCountDiffersFromLabels() {}

// A row with option labels: the list goes into the descriptor with its
// length, and a count given in the descriptor must equal that length.
template <class Item, auto... Args, size_t N>
constexpr ItemEntry MakeEntry(Offer offer, C_ITEM** slot, ItemDescriptor descriptor, const char* const (&labels)[N]) {
    if (descriptor.count == 0) descriptor.count = static_cast<int32_t>(N);
    if (descriptor.count != static_cast<int32_t>(N)) OptionCountDiffersFromLabels();
    descriptor.options = labels;
    ItemEntry entry = MakeEntry<Item, Args...>(offer, slot, descriptor);
    entry.labelCount = static_cast<uint32_t>(N);
    return entry;
}

using ItemChain = std::span<const ItemEntry>;

// The rows a table offers to the host: each takes one set of entry points.
constexpr uint32_t OfferedRows(ItemChain rows) {
    uint32_t offered = 0;
    for (const ItemEntry& row : rows)
        if (row.offer == Offer::Offered) ++offered;
    return offered;
}

// The slots of one group's rows, one per enumerator of Slot before Count.
template <class Slot>
class ItemSlots {
public:
    static constexpr size_t kCount = static_cast<size_t>(Slot::Count);

    constexpr ItemSlots() = default;

    // The slot's address, usable in a table (and as a class argument of a row).
    constexpr C_ITEM** operator[](Slot slot) { return &items_[static_cast<size_t>(slot)]; }
    C_ITEM* Item(Slot slot) const { return items_[static_cast<size_t>(slot)]; }

    // True when every row fills one of these slots and every slot is filled by exactly one row.
    constexpr bool EachFilledOnceBy(std::span<const ItemEntry> rows) {
        if (rows.size() != kCount) return false;
        for (size_t i = 0; i < kCount; ++i) {
            size_t rowsFillingIt = 0;
            for (const ItemEntry& row : rows)
                if (row.slot == &items_[i]) ++rowsFillingIt;
            if (rowsFillingIt != 1) return false;
        }
        return true;
    }

private:
    C_ITEM* items_[kCount]{};
};

}  // namespace plugin
