/*
 * Drives the item base classes through the same get and set calls a host makes and checks the
 * status, the value and the trace they leave. Small subclasses stand in for real hardware: one
 * counts raw reads and writes behind the cache, one does not answer, one adds a flag while it is
 * built. The fixture resets the simulated board before each test, so trace and board state do not
 * carry over.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/item_calls.h"
#include "model/items.h"
#include "sim/control.h"

using namespace plugin;

namespace {

// A cached item over a backing word, counting the raw accesses.
class FakeBackedItem : public C_CACHED_ITEM {
public:
    FakeBackedItem(const ItemDescriptor& d, uint32_t backing) : C_CACHED_ITEM(d), backing(backing) {}
    // The counters sit in the raw accessors, so a Get answered from the cache leaves them
    // unchanged. That is how the tests tell a cached answer from a fresh one.
    void ReadRaw(uint32_t* out) override {
        ++reads;
        *out = backing;
    }
    void WriteRaw(uint32_t value) override {
        ++writes;
        backing = value;
    }
    uint32_t backing;
    int reads = 0;
    int writes = 0;
};

// An item that forgets to answer.
class SilentItem : public C_ITEM {
public:
    using C_ITEM::C_ITEM;
    void GetItem(ItemStatus*) override {}
    void SetItem(ItemStatus*) override {}
};

class ItemModel : public ::testing::Test {
protected:
    void SetUp() override { SimResetBoard(); }
    ItemStatus Get(C_ITEM& item) { return test_support::GetItemAsHost(item); }
    ItemStatus Set(C_ITEM& item, int32_t value, uint32_t operation) {
        return test_support::SetItemAsHost(item, value, operation);
    }
};

TEST_F(ItemModel, PlainItemAnswersUnsupportedAndLeavesValueAlone) {
    C_ITEM item({.id = 0x03060001});
    ItemStatus g = Get(item);
    EXPECT_EQ(g.status, STATUS_UNSUPPORTED);
    // An unsupported Get writes the status alone; the value must still be the filler the helper
    // put there.
    EXPECT_EQ(g.value, test_support::kUntouchedValue);
    EXPECT_EQ(Set(item, 1, OP_STORE | OP_APPLY).status, STATUS_UNSUPPORTED);
}

TEST_F(ItemModel, GroupAndConstItemsAnswerTheirWords) {
    C_GROUP_ITEM group({.id = 0x040600A0, .defaultValue = 0x18});
    C_CONST_ITEM constant({.id = 0x00060001}, 0x40);
    EXPECT_EQ(Get(group).value, 0x18);
    EXPECT_EQ(Get(group).status, STATUS_OK);
    EXPECT_EQ(Get(constant).value, 0x40);
    EXPECT_EQ(Get(constant).status, STATUS_OK);
    EXPECT_EQ(Set(constant, 1, OP_STORE).status, STATUS_UNSUPPORTED);
}

TEST_F(ItemModel, CachedItemReadsOnceThenAnswersFromCache) {
    FakeBackedItem item({.id = 0x0B070001, .defaultValue = 0}, 5);
    EXPECT_EQ(Get(item).value, 5);
    EXPECT_EQ(Get(item).status, STATUS_OK);
    item.backing = 9;  // the cache hides later changes of the backing store
    EXPECT_EQ(Get(item).value, 5);
    // Three Gets up to here, one raw read.
    EXPECT_EQ(item.reads, 1);
}

TEST_F(ItemModel, CachedItemAtItsDefaultAnswers0x21EveryTime) {
    FakeBackedItem item({.id = 0x0B070001, .defaultValue = 3}, 3);
    // The first Get reads the backing word and the second answers from the cache. Both must add
    // STATUS_DEFAULT, so the comparison with defaultValue cannot be tied to the raw read.
    EXPECT_EQ(Get(item).status, STATUS_OK | STATUS_DEFAULT);
    EXPECT_EQ(Get(item).status, STATUS_OK | STATUS_DEFAULT);
}

TEST_F(ItemModel, BackingValueOfAllOnesIsReadAgainEachTime) {
    FakeBackedItem item({.id = 0x0B070001}, 0xFFFFFFFF);
    // A raw word of 0xFFFFFFFF does not count as cached, so two Gets cost two reads. The host sees
    // it as -1 because the value is signed.
    EXPECT_EQ(Get(item).value, -1);
    EXPECT_EQ(Get(item).value, -1);
    EXPECT_EQ(item.reads, 2);
}

TEST_F(ItemModel, CachedSetItemActsOnlyOnStore) {
    struct Case {
        uint32_t operation;
        bool writes;
    };
    // OP_STORE decides alone: without it the call still answers STATUS_OK but neither the backing
    // word nor the cache changes. OP_APPLY makes no difference in either case.
    for (Case c : {Case{0, false}, Case{OP_APPLY, false}, Case{OP_STORE, true}, Case{OP_STORE | OP_APPLY, true}}) {
        FakeBackedItem item({.id = 0x0B070001}, 1);
        ASSERT_EQ(Get(item).value, 1);
        EXPECT_EQ(Set(item, 7, c.operation).status, STATUS_OK) << "operation " << c.operation;
        EXPECT_EQ(item.writes, c.writes ? 1 : 0) << "operation " << c.operation;
        EXPECT_EQ(Get(item).value, c.writes ? 7 : 1) << "operation " << c.operation;
        // The single read is the Get before the Set; the Get after a store finds 7 in the cache.
        EXPECT_EQ(item.reads, 1) << "a store fills the cache without a read";
    }
}

TEST_F(ItemModel, BaseCachedItemReadsAllOnes) {
    C_CACHED_ITEM item({.id = 0x0B070001});
    // The base class has no hardware behind it and yields all ones. This is still a good answer,
    // and with defaultValue 0 it carries no default flag.
    EXPECT_EQ(Get(item).value, -1);
    EXPECT_EQ(Get(item).status, STATUS_OK);
}

TEST_F(ItemModel, ItemThatDoesNotAnswerIsTracedOnceAndSeenAsMinusOne) {
    SilentItem item({.id = 0x06030005});
    // Starts the line count at zero, so the checks below see just what the two calls trace: one
    // line each, naming the id and the function.
    SimClearTrace();
    EXPECT_EQ(Get(item).status, STATUS_NO_ANSWER);
    ASSERT_EQ(SimTraceLineCount(), 1u);
    EXPECT_STREQ(SimTraceLine(0), "item 06030005 GetItem function return invalid status\r\n");
    EXPECT_EQ(Set(item, 0, OP_STORE).status, STATUS_NO_ANSWER);
    ASSERT_EQ(SimTraceLineCount(), 2u);
    EXPECT_STREQ(SimTraceLine(1), "item 06030005 SetItem function return invalid status\r\n");
}

TEST_F(ItemModel, AnsweringItemsLeaveNoTrace) {
    C_CONST_ITEM item({.id = 0x00060001}, 0x40);
    SimClearTrace();
    Get(item);
    Set(item, 0, 0);
    EXPECT_EQ(SimTraceLineCount(), 0u);
}

class FlaggingItem : public C_ITEM {
public:
    // The flag goes into the item's own descriptor_ after the base constructor has filled it, so
    // GetInfo must report it together with the flags passed in.
    explicit FlaggingItem(const ItemDescriptor& d) : C_ITEM(d) { descriptor_.flags |= ITEM_FLAG_BIT25; }
};

TEST_F(ItemModel, GetInfoReturnsTheDescriptorAsConstructed) {
    static const char* const kLabels[] = {"Off", "On"};
    FlaggingItem item({.id = 0x03010001, .name = "BCLK", .flags = ITEM_FLAG_BIT27, .defaultValue = 4,
                       .minimum = 0xFFFC19, .step = 10, .count = 2, .options = kLabels, .lowerLimit = -3,
                       .upperLimit = 9});
    ItemDescriptor out{};
    item.GetInfo(&out);
    EXPECT_EQ(out.flags, ITEM_FLAG_BIT27 | ITEM_FLAG_BIT25);
    EXPECT_STREQ(out.name, "BCLK");
    EXPECT_EQ(out.options, kLabels);
    EXPECT_EQ(out.minimum, 0xFFFC19u);
    // The top byte is already zero here, so the accessor gives the same number as the descriptor.
    EXPECT_EQ(item.GetMinimum(), 0xFFFC19u);
    EXPECT_EQ(out.lowerLimit, -3);
    EXPECT_EQ(out.upperLimit, 9);
}

TEST_F(ItemModel, MinimumAccessorDropsTheScaleCode) {
    C_ITEM item({.id = 1, .minimum = 0xFE0186A0});
    // The top byte 0xFE is masked off and 0x0186A0, which is 100000, remains.
    EXPECT_EQ(item.GetMinimum(), 0x0186A0u);
}

}  // namespace
