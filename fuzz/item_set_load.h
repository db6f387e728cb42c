// The whole item set, created in this process as the plug-in's load creates
// it, on a fresh simulated board: the fuzz target links the item code in so
// that the fuzzer sees its coverage, and builds the set again for every input.
#pragma once
#include <vector>

#include "tests/support/plugin_host.h"

namespace item_set_fuzz {

using test_support::RegisteredItem;

// A fresh board of the named profile, everything the library keeps in static
// data as at a fresh load, the twelve chains run, and the registry's entries
// described once. False for an unknown board.
bool LoadItemSet(const char* board, std::vector<RegisteredItem>& items);

}  // namespace item_set_fuzz
