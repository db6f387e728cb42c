// What each board the simulator offers makes of the item set: every chain
// creates all its items on every board, and the constructors that find a
// feature missing keep their items from the host.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/plugin/chain_facts.h"

namespace {

using test_support::BoardVariantsMakingItemsInternal;

TEST(ProfileRegistrations, EveryBoardCreatesTheWholeSetAndOffersWhatItsFeaturesAllow) {
    ASSERT_GT(SimBoardCount(), 1u);
    for (uint32_t i = 0; i < SimBoardCount(); ++i) {
        const char* profile = SimBoardNameAt(i);
        ASSERT_NE(profile, nullptr);
        SCOPED_TRACE(profile);
        chain_facts::ExpectRuns(chain_facts::RunChains(profile), chain_facts::Expected(profile));
    }
}

TEST(ProfileRegistrations, TheVariantsNamedBoardsThatExistAndItemsTheyOffer) {
    std::set<std::string> known;
    for (uint32_t i = 0; i < SimBoardCount(); ++i) known.insert(SimBoardNameAt(i));
    std::set<ItemId> offered;
    for (plugin::ChainSource source : plugin::ChainOrder())
        for (ItemId id : test_support::OfferedRowIds(source())) offered.insert(id);
    for (const auto& v : BoardVariantsMakingItemsInternal()) {
        EXPECT_TRUE(known.count(v.profile)) << v.profile;
        EXPECT_FALSE(v.items.empty()) << v.profile;
        for (ItemId id : v.items) EXPECT_TRUE(offered.count(id)) << v.profile << " " << std::hex << id;
    }
}

}  // namespace
