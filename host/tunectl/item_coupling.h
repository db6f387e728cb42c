// How the plug-in's items reach each other's settings, as the items are
// defined: which items' SetItem writes the settings of other items, and which
// items offer a set but hold no setting of the board. A host sees neither in
// the registry, so a profile's entries are put in an order and sorted out
// with these.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "host/nemlo/nemlo_host.h"

struct ItemWrites {
    ItemId writer;
    std::span<const ItemId> written;  // the items whose settings its SetItem writes
};

// Every item whose SetItem writes other items' settings.
std::span<const ItemWrites> ItemsThatWriteOthers();
// The items `writer` writes besides itself (empty for most).
std::span<const ItemId> WrittenBy(ItemId writer);

// Offered with a set, but no setting of the board: a reading (the package power the energy
// counter measures) or a value the host feeds in (a temperature for the fan controllers).
// Nothing of theirs can be saved and put back.
bool HoldsNoSetting(ItemId id);

// The order in which to set `ids` (given in registration order): each item that writes
// others comes before every one of them it writes; otherwise registration order is kept.
// Returns indexes into `ids`.
std::vector<size_t> SetOrder(std::span<const ItemId> ids);
