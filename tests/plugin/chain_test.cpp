/*
 * Runs a small chain of four items through RunChain and checks everything it leaves behind: the
 * trace lines, the filled slots, the entries registered with the host and the entry points taken.
 * The rows cover an offered item, one that turns internal, a hidden one and one that reads an
 * earlier item. The slots are global, so the fixture clears them, the host's list and the board
 * before each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/nemlo/nemlo_host.h"
#include "model/chain.h"
#include "plugin/chain_runner.h"
#include "plugin/entry_points.h"
#include "sim/control.h"

using namespace plugin;

namespace {

// Marks itself internal, as items do when the machine lacks their hardware.
class InternalItem : public C_CONST_ITEM {
public:
    // The flag appears during construction, so the row itself does not show it; RunChain can know
    // only once the item is built.
    InternalItem(const ItemDescriptor& d, int32_t v) : C_CONST_ITEM(d, v) { descriptor_.flags |= ITEM_FLAG_INTERNAL; }
};

// Reads another item through its slot at construction, as later items do.
C_ITEM* g_slots[4];
class ReaderItem : public C_ITEM {
public:
    explicit ReaderItem(const ItemDescriptor& d) : C_ITEM(d) {
        ItemStatus s{};
        // An empty slot leaves s.value at 0, so seen tells whether the earlier item was already in
        // place.
        if (g_slots[1] != nullptr) g_slots[1]->GetItem(&s);
        seen = s.value;
    }
    int32_t seen;
};

// The order matters: the reader in the last row needs slot 1 filled before it is built. The hidden
// row carries a name and flags on purpose, to show that they are dropped.
constexpr ItemEntry kTestChain[] = {
    MakeEntry<C_CONST_ITEM, 11>(Offer::Offered, &g_slots[0], {.id = 0x7F060001, .name = "first"}),
    MakeEntry<InternalItem, 22>(Offer::Offered, &g_slots[1], {.id = 0x7F060002, .name = "internal"}),
    MakeEntry<C_CONST_ITEM, 33>(Offer::Hidden, &g_slots[2], {.id = 0x7F240003, .name = "ignored", .flags = 5}),
    MakeEntry<ReaderItem>(Offer::Offered, &g_slots[3], {.id = 0x7F060004}),
};

std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.push_back(SimTraceLine(i));
    return lines;
}

class ChainRules : public ::testing::Test {
protected:
    void SetUp() override {
        SimResetBoard();
        NemloClear();
        // Items live in an arena local to each test, so a pointer left from the previous test
        // would dangle.
        for (auto& s : g_slots) s = nullptr;
    }
};

TEST_F(ChainRules, OfferedInternalAndHiddenItemsFollowTheirRules) {
    auto arena = std::make_unique<ItemArena>();
    RunChain(kTestChain, *arena);

    // Two lines for each offered row, and none at all for the hidden 7F240003.
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "to initialize item 7F060001\r\n", "register item 7F060001\r\n",
                           "to initialize item 7F060002\r\n", "register internal item 7F060002\r\n",
                           "to initialize item 7F060004\r\n", "register item 7F060004\r\n"}));

    // Every item exists and is reachable through its slot, the internal one included.
    for (auto* s : g_slots) ASSERT_NE(s, nullptr);
    // 22 is the internal item's value, so it was built and in its slot before the reader's
    // constructor ran.
    EXPECT_EQ(static_cast<ReaderItem*>(g_slots[3])->seen, 22);

    // A hidden item is built from its id alone.
    ItemDescriptor hidden{};
    g_slots[2]->GetInfo(&hidden);
    EXPECT_EQ(hidden.id, 0x7F240003u);
    EXPECT_EQ(hidden.name, nullptr);
    EXPECT_EQ(hidden.flags, 0u);

    // Register was called once per offered, non-internal item, in order, with working entry points.
    ASSERT_EQ(NemloEntryCount(), 2u);
    NemloEntry e{};
    ASSERT_EQ(NemloEntryAt(0, &e), 0);
    ItemDescriptor d{};
    // The entry points take no item argument; each must lead to its own item by itself.
    e.info(&d);
    EXPECT_EQ(d.id, 0x7F060001u);
    ItemStatus s{};
    e.get(&s);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(s.value, 11);
    ASSERT_EQ(NemloEntryAt(1, &e), 0);
    e.info(&d);
    // The second host entry is the fourth row, as the internal and the hidden item are skipped.
    EXPECT_EQ(d.id, 0x7F060004u);
    e.set(&s);
    EXPECT_EQ(s.status, STATUS_UNSUPPORTED);
}

TEST_F(ChainRules, ItemsGetEntryPointsOfTheirOwn) {
    auto arena = std::make_unique<ItemArena>();
    RunChain(kTestChain, *arena);
    NemloEntry a{}, b{};
    ASSERT_EQ(NemloEntryAt(0, &a), 0);
    ASSERT_EQ(NemloEntryAt(1, &b), 0);
    // If two items shared a function, one would answer for the other.
    EXPECT_NE(reinterpret_cast<void*>(a.info), reinterpret_cast<void*>(b.info));
    EXPECT_NE(reinterpret_cast<void*>(a.get), reinterpret_cast<void*>(b.get));
    EXPECT_NE(reinterpret_cast<void*>(a.set), reinterpret_cast<void*>(b.set));
}

TEST_F(ChainRules, RefusedAllocationSkipsTheItemAndEveryLaterOne) {
    auto arena = std::make_unique<ItemArena>();
    // Leaves 8 bytes, too few for an item with its descriptor. The first row is refused, and the
    // arena then refuses each later one too.
    ASSERT_NE(arena->Allocate(ItemArena::kSize - 8), nullptr);
    const uint32_t boundBefore = BoundEntryPointCount();
    RunChain(kTestChain, *arena);
    for (auto* s : g_slots) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(NemloEntryCount(), 0u);
    EXPECT_EQ(BoundEntryPointCount(), boundBefore);
    // Offered items still announce themselves before the allocation.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"to initialize item 7F060001\r\n", "to initialize item 7F060002\r\n",
                                                 "to initialize item 7F060004\r\n"}));
}

TEST_F(ChainRules, ItemsPastTheLastEntryPointsAreTracedAndNotRegistered) {
    UnbindEntryPoints();
    C_ITEM* taken[kMaxRegisteredItems] = {};
    ItemEntryPoints unused{};
    // Uses up every entry point, so that RunChain finds none left for its own items.
    for (C_ITEM*& slot : taken) ASSERT_TRUE(BindEntryPoints(&slot, &unused));
    auto arena = std::make_unique<ItemArena>();
    RunChain(kTestChain, *arena);
    // The bound slots are in the local array taken, so they must be released before it goes out of
    // scope.
    UnbindEntryPoints();

    EXPECT_EQ(NemloEntryCount(), 0u);
    EXPECT_NE(g_slots[0], nullptr) << "the item is still built; only the host's entry is missing";
    // The internal item gets no line about missing entry points because it does not ask for any.
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "to initialize item 7F060001\r\n", "register item 7F060001\r\n",
                           "no entry points left for item 7F060001\r\n",
                           "to initialize item 7F060002\r\n", "register internal item 7F060002\r\n",
                           "to initialize item 7F060004\r\n", "register item 7F060004\r\n",
                           "no entry points left for item 7F060004\r\n"}));
}

TEST_F(ChainRules, EmptyChainCreatesNothing) {
    auto arena = std::make_unique<ItemArena>();
    RunChain({}, *arena);
    EXPECT_EQ(arena->Used(), 0u);
    EXPECT_EQ(SimTraceLineCount(), 0u);
}

}  // namespace
