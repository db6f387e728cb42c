// Finding a registered item by what a person types: its id, or its name
// (case-insensitive) where that names one item. Two items may share a name
// ("CPU Fan" is a fan control setting and a fan speed): then the one that
// can be written is meant, and the others are named for the message.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/nemlo/nemlo_host.h"

struct ItemLookup {
    std::optional<NemloEntry> entry;
    ItemId id = 0;
    std::string refusal;  // why nothing was found: "no registered item ...", "... names 2 items: ..."
    std::vector<ItemId> alsoNamed;  // the other items of that name, left aside for the writable one
};

ItemLookup LookUpItem(const std::string& idOrName);
