// What the chains' own rows say: the groups in running order and the items a
// chain offers, so that tests expect what the tables hold instead of
// restating them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugin/chain_runner.h"

namespace test_support {

inline uint32_t GroupOf(ItemId id) { return id >> 24; }

// The group a chain builds, from its first row; empty chains build none.
inline bool ChainGroup(plugin::ItemChain chain, uint32_t* group) {
    if (chain.empty()) return false;
    *group = GroupOf(chain.front().descriptor.id);
    return true;
}

// The groups of the chains that create items, in running order.
inline std::vector<uint32_t> ChainGroups() {
    std::vector<uint32_t> groups;
    uint32_t group = 0;
    for (plugin::ChainSource source : plugin::ChainOrder())
        if (ChainGroup(source(), &group)) groups.push_back(group);
    return groups;
}

// The ids of a chain's rows that offer their items (all but the hidden settings rows), in table order.
inline std::vector<ItemId> OfferedRowIds(plugin::ItemChain chain) {
    std::vector<ItemId> ids;
    for (const plugin::ItemEntry& row : chain)
        if (row.offer == plugin::Offer::Offered) ids.push_back(row.descriptor.id);
    return ids;
}

inline std::vector<ItemId> HiddenRowIds(plugin::ItemChain chain) {
    std::vector<ItemId> ids;
    for (const plugin::ItemEntry& row : chain)
        if (row.offer == plugin::Offer::Hidden) ids.push_back(row.descriptor.id);
    return ids;
}

// The ids in `ids` that `left` does not name, in their order.
inline std::vector<ItemId> Without(const std::vector<ItemId>& ids, const std::vector<ItemId>& left) {
    std::vector<ItemId> out;
    for (ItemId id : ids)
        if (std::find(left.begin(), left.end(), id) == left.end()) out.push_back(id);
    return out;
}

}  // namespace test_support
