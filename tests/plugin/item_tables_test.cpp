// Self-check of every item table the plug-in runs: the facts a table can get
// wrong that the compiler cannot see. It walks the library's own list of chains.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "plugin/chains.h"
#include "plugin/entry_points.h"
#include "sim/control.h"

using namespace plugin;

namespace {

// What each chain creates and offers on the default board, in running order.
// A group's tables bring their numbers here.
struct ChainFacts {
    const char* group;
    uint32_t objects;  // items created (internal ones included)
    uint32_t offered;  // items registered with the host
};
constexpr ChainFacts kDefaultBoard[] = {
    {"0x00", 6, 6}, {"0x03", 82, 34}, {"0x04", 22, 22}, {"none", 0, 0}, {"0x06", 18, 18}, {"0x09", 3, 3},
    {"0x0B", 37, 24}, {"0x0E", 12, 12}, {"0x10", 4, 4}, {"0x11", 2, 2}, {"0x13", 3, 3}, {"none", 0, 0},
};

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
    ASSERT_EQ(std::size(kDefaultBoard), ChainOrder().size());
    ASSERT_EQ(SimSelectBoard("k900b"), 0);
    firmware::ResetDiscovery();
    auto arena = std::make_unique<ItemArena>();
    for (size_t i = 0; i < ChainOrder().size(); ++i) {
        const ItemChain chain = ChainOrder()[i]();
        for (const ItemEntry& e : chain) *e.slot = nullptr;
        NemloClear();
        RunChain(chain, *arena);  // in running order: later groups read what earlier ones found
        uint32_t objects = 0;
        for (const ItemEntry& e : chain) objects += *e.slot != nullptr ? 1 : 0;
        EXPECT_EQ(objects, kDefaultBoard[i].objects) << "chain " << i << ", group " << kDefaultBoard[i].group;
        EXPECT_EQ(NemloEntryCount(), kDefaultBoard[i].offered) << "chain " << i << ", group " << kDefaultBoard[i].group;
    }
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
