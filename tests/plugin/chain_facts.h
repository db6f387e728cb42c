// Runs every registration chain of the plug-in, in running order, on a fresh
// board of the given profile and records what each one created and offered,
// and what the chains' rows say each should.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "plugin/entry_points.h"
#include "sim/control.h"
#include "tests/support/board_variants.h"
#include "tests/support/chain_board.h"
#include "tests/support/chain_rows.h"

namespace chain_facts {

struct ChainRun {
    uint32_t objects = 0;            // items created (internal ones included)
    std::vector<ItemId> registered;  // items registered with the host, in order
};
inline bool operator==(const ChainRun& a, const ChainRun& b) {
    return a.objects == b.objects && a.registered == b.registered;
}
using BoardRuns = std::vector<ChainRun>;  // one per chain, in running order

inline BoardRuns RunChains(const char* profile) {
    BoardRuns runs(plugin::ChainOrder().size());
    EXPECT_EQ(SimSelectBoard(profile), 0) << profile;
    firmware::ResetDiscovery();
    plugin::UnbindEntryPoints();  // as at a fresh load
    auto arena = std::make_unique<plugin::ItemArena>();
    for (size_t i = 0; i < runs.size(); ++i) {
        const plugin::ItemChain chain = plugin::ChainOrder()[i]();
        for (const plugin::ItemEntry& e : chain) *e.slot = nullptr;
        NemloClear();
        plugin::RunChain(chain, *arena);  // later groups read what earlier ones found
        for (const plugin::ItemEntry& e : chain) runs[i].objects += *e.slot != nullptr ? 1 : 0;
        runs[i].registered = test_support::RegisteredIds();
    }
    return runs;
}

// What the rows say the profile's chains do: every row creates its item, every offered row registers
// it unless the profile lacks the item's part.
inline BoardRuns Expected(const char* profile) {
    const std::vector<ItemId> internal = test_support::ItemsMadeInternalOn(profile);
    BoardRuns runs;
    for (plugin::ChainSource source : plugin::ChainOrder())
        runs.push_back({static_cast<uint32_t>(source().size()),
                        test_support::Without(test_support::OfferedRowIds(source()), internal)});
    return runs;
}

// Compares chain by chain, naming the chain and its group.
inline void ExpectRuns(const BoardRuns& actual, const BoardRuns& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        uint32_t group = 0;
        SCOPED_TRACE(::testing::Message() << "chain " << i << ", group "
                                          << (test_support::ChainGroup(plugin::ChainOrder()[i](), &group)
                                                  ? ::testing::PrintToString(group)
                                                  : std::string("none")));
        EXPECT_EQ(actual[i].objects, expected[i].objects) << "created";
        EXPECT_EQ(actual[i].registered, expected[i].registered) << "offered";
    }
}

}  // namespace chain_facts
