// Self-check of every item table the plug-in runs: the facts a table can get
// wrong that the compiler cannot see.
#include <gtest/gtest.h>

#include <set>

#include "plugin/chains.h"
#include "plugin/entry_points.h"

using namespace plugin;

namespace {

const ItemChain kAllChains[] = {SystemInfoChain(), CpuTuningChain(), FanControlChain(), HardwareMonitorChain(),
                                OcProfileChain(),  PowerPlatformChain(), VrmChain(),    BootChain(),
                                WatchdogChain(),   LightingChain()};

TEST(ItemTables, IdsAreUniqueAndSlotsDistinct) {
    std::set<ItemId> ids;
    std::set<C_ITEM**> slots;
    for (ItemChain chain : kAllChains)
        for (const ItemEntry& e : chain) {
            EXPECT_TRUE(ids.insert(e.descriptor.id).second) << std::hex << e.descriptor.id;
            EXPECT_TRUE(slots.insert(e.slot).second) << std::hex << e.descriptor.id;
            EXPECT_NE(e.slot, nullptr);
            EXPECT_NE(e.construct, nullptr);
            EXPECT_GT(e.size, 0u);
        }
}

TEST(ItemTables, EveryOfferedItemFitsTheEntryPointsAndVisibleOnesHaveNames) {
    uint32_t offered = 0;
    for (ItemChain chain : kAllChains)
        for (const ItemEntry& e : chain) {
            if (e.offer != Offer::Offered) continue;
            ++offered;
            if (!(e.descriptor.flags & ITEM_FLAG_HIDDEN)) EXPECT_NE(e.descriptor.name, nullptr) << std::hex << e.descriptor.id;
            if (e.descriptor.options != nullptr) EXPECT_GT(e.descriptor.count, 0) << std::hex << e.descriptor.id;
            EXPECT_EQ(e.descriptor.flags & ITEM_FLAG_INTERNAL, 0u) << "internal is set at construction only";
        }
    EXPECT_LE(offered, kMaxRegisteredItems);
}

TEST(ItemTables, GroupHeadersOpenTheirChains) {
    for (ItemChain chain : kAllChains) {
        if (chain.empty()) continue;
        const ItemId first = chain.front().descriptor.id;
        if ((first >> 24) == 0x13) continue;  // the lighting group has no header
        EXPECT_EQ(first, GroupHeaderId(first >> 24)) << std::hex << first;
    }
}

}  // namespace
