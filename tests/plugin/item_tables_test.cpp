// Self-check of every item table the plug-in runs: the facts a table can get
// wrong that the compiler cannot see. It walks the library's own list of chains.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "plugin/entry_points.h"
#include "sim/control.h"
#include "tests/plugin/chain_facts.h"

using namespace plugin;

namespace {

template <class Check>
void ForEveryRow(Check check) {
    for (ChainSource chain : ChainOrder())
        for (const ItemEntry& e : chain()) check(e);
}

TEST(ItemTables, IdsAreUniqueAndSlotsDistinct) {
    std::set<ItemId> ids;
    std::set<C_ITEM**> slots;
    ForEveryRow([&](const ItemEntry& e) {
        EXPECT_TRUE(ids.insert(e.descriptor.id).second) << std::hex << e.descriptor.id;
        EXPECT_TRUE(slots.insert(e.slot).second) << std::hex << e.descriptor.id;
        EXPECT_NE(e.slot, nullptr);
        EXPECT_NE(e.construct, nullptr);
        EXPECT_GT(e.size, 0u);
    });
}

TEST(ItemTables, EveryOfferedItemFitsTheEntryPointsAndVisibleOnesHaveNames) {
    uint32_t offered = 0;
    ForEveryRow([&](const ItemEntry& e) {
        if (e.offer != Offer::Offered) return;
        ++offered;
        if (!(e.descriptor.flags & ITEM_FLAG_HIDDEN)) {
            EXPECT_NE(e.descriptor.name, nullptr) << std::hex << e.descriptor.id;
        }
        if (e.descriptor.options != nullptr) {
            EXPECT_GT(e.descriptor.count, 0) << std::hex << e.descriptor.id;
        }
        EXPECT_EQ(e.descriptor.flags & ITEM_FLAG_INTERNAL, 0u) << "internal is set at construction only";
    });
    EXPECT_LE(offered, kMaxRegisteredItems);
}

// A hidden row is created from its id alone: anything else written in it would be lost silently.
TEST(ItemTables, HiddenRowsCarryOnlyTheirId) {
    ForEveryRow([](const ItemEntry& e) {
        if (e.offer != Offer::Hidden) return;
        const ItemDescriptor& d = e.descriptor;
        EXPECT_EQ(d.name, nullptr) << std::hex << d.id;
        EXPECT_EQ(d.options, nullptr) << std::hex << d.id;
        EXPECT_TRUE(d.flags == 0 && d.defaultValue == 0 && d.minimum == 0 && d.step == 0 && d.count == 0 &&
                    d.lowerLimit == 0 && d.upperLimit == 0)
            << std::hex << d.id;
    });
}

TEST(ItemTables, OptionListsHoldCountLabels) {
    ForEveryRow([](const ItemEntry& e) {
        const ItemDescriptor& d = e.descriptor;
        if (d.options == nullptr) return;
        // Only the labels form of MakeEntry knows the list's length.
        ASSERT_EQ(e.labelCount, static_cast<uint32_t>(d.count)) << std::hex << d.id;
        // An index may have no label (null), but the first one always has: a list that starts
        // with a hole is a list shifted by one.
        EXPECT_NE(d.options[0], nullptr) << std::hex << d.id;
        for (int32_t i = 0; i < d.count; ++i) {
            if (d.options[i] != nullptr) {
                EXPECT_GT(std::strlen(d.options[i]), 0u) << std::hex << d.id << " label " << std::dec << i;
            }
        }
    });
}

TEST(ItemTables, GroupHeadersOpenTheirChains) {
    for (ChainSource source : ChainOrder()) {
        const ItemChain chain = source();
        if (chain.empty()) continue;
        const ItemId first = chain.front().descriptor.id;
        if ((first >> 24) == 0x13) continue;  // the lighting group has no header
        EXPECT_EQ(first, GroupHeaderId(first >> 24)) << std::hex << first;
    }
}

TEST(ItemTables, EachChainCreatesAndOffersItsItemsOnTheDefaultBoard) {
    ASSERT_EQ(ChainOrder().size(), 12u);
    const chain_facts::BoardRuns runs = chain_facts::RunChains("k900b");
    chain_facts::ExpectRuns(runs, chain_facts::Expected("k900b"));
    // The library's item set: 189 items created, 128 offered to the host.
    uint32_t created = 0, offered = 0;
    for (const chain_facts::ChainRun& run : runs) {
        created += run.objects;
        offered += static_cast<uint32_t>(run.registered.size());
    }
    EXPECT_EQ(created, 189u);
    EXPECT_EQ(offered, 128u);
}

// The two compile-time guards of a table.
enum class TwoSlots : uint8_t { First, Second, Count };
constinit ItemSlots<TwoSlots> g_twoSlots;
constexpr const char* kLabels[] = {"Off", "On", "Auto"};
constexpr ItemEntry kWellFormed[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_twoSlots[TwoSlots::First], {.id = 0x7F0600A0}),
    MakeEntry<C_CONST_ITEM, 1>(Offer::Offered, g_twoSlots[TwoSlots::Second], {.id = 0x7F070001, .name = "Mode"}, kLabels),
};
constexpr ItemEntry kSecondSlotTwice[] = {
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_twoSlots[TwoSlots::Second], {.id = 0x7F0600A0}),
    MakeEntry<C_GROUP_ITEM>(Offer::Offered, g_twoSlots[TwoSlots::Second], {.id = 0x7F070001}),
};
static_assert(g_twoSlots.EachFilledOnceBy(kWellFormed));
static_assert(!g_twoSlots.EachFilledOnceBy(kSecondSlotTwice));
static_assert(!g_twoSlots.EachFilledOnceBy(std::span(kWellFormed, 1)));
static_assert(kWellFormed[1].descriptor.count == 3 && kWellFormed[1].descriptor.options == kLabels &&
              kWellFormed[1].labelCount == 3);

}  // namespace
