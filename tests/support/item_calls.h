// Calls an item as the host does, through the guarded wrappers, with a fresh
// ItemStatus whose value word holds a marker the item must overwrite to answer.
#pragma once
#include "model/items.h"

namespace test_support {

inline constexpr int32_t kUntouchedValue = 12345;

inline ItemStatus GetItemAsHost(plugin::C_ITEM& item) {
    ItemStatus s{};
    s.value = kUntouchedValue;
    plugin::GuardedGetItem(&item, &s);
    return s;
}

inline ItemStatus SetItemAsHost(plugin::C_ITEM& item, int32_t value, uint32_t operation) {
    ItemStatus s{};
    s.value = value;
    s.operation = operation;
    plugin::GuardedSetItem(&item, &s);
    return s;
}

}  // namespace test_support
