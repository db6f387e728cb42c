// Runs every registration chain of the plug-in, in running order, on a fresh
// board of the given profile and counts what each one created and offered.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "plugin/entry_points.h"
#include "sim/control.h"

namespace chain_facts {

struct ChainCounts {
    uint32_t objects = 0;  // items created (internal ones included)
    uint32_t offered = 0;  // items registered with the host
};
inline constexpr size_t kChains = 12;
using BoardCounts = std::array<ChainCounts, kChains>;

inline bool operator==(const ChainCounts& a, const ChainCounts& b) {
    return a.objects == b.objects && a.offered == b.offered;
}

// The group each chain builds, in running order ("none" for an empty chain).
inline constexpr const char* kGroups[kChains] = {"0x00", "0x03", "0x04", "none", "0x06", "0x09",
                                                 "0x0B", "0x0E", "0x10", "0x11", "0x13", "none"};
// What each chain creates and offers on the default board. A group's tables
// bring their numbers here.
inline constexpr BoardCounts kDefaultBoard = {{
    {6, 6}, {82, 34}, {22, 22}, {0, 0}, {18, 18}, {3, 3}, {37, 24}, {12, 12}, {4, 4}, {2, 2}, {3, 3}, {0, 0},
}};

inline BoardCounts CountChains(const char* profile) {
    BoardCounts counts{};
    EXPECT_EQ(plugin::ChainOrder().size(), kChains);
    EXPECT_EQ(SimSelectBoard(profile), 0) << profile;
    firmware::ResetDiscovery();
    plugin::UnbindEntryPoints();  // as at a fresh load
    auto arena = std::make_unique<plugin::ItemArena>();
    for (size_t i = 0; i < plugin::ChainOrder().size() && i < kChains; ++i) {
        const plugin::ItemChain chain = plugin::ChainOrder()[i]();
        for (const plugin::ItemEntry& e : chain) *e.slot = nullptr;
        NemloClear();
        plugin::RunChain(chain, *arena);  // later groups read what earlier ones found
        for (const plugin::ItemEntry& e : chain) counts[i].objects += *e.slot != nullptr ? 1 : 0;
        counts[i].offered = NemloEntryCount();
    }
    return counts;
}

// Compares chain by chain, naming the chain and its group.
inline void ExpectCounts(const BoardCounts& actual, const BoardCounts& expected) {
    for (size_t i = 0; i < kChains; ++i) {
        EXPECT_EQ(actual[i].objects, expected[i].objects) << "chain " << i << ", group " << kGroups[i] << ": created";
        EXPECT_EQ(actual[i].offered, expected[i].offered) << "chain " << i << ", group " << kGroups[i] << ": offered";
    }
}

}  // namespace chain_facts
