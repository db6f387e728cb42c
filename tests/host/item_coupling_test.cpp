// The coupling of items that tunectl orders and sorts a profile by, held
// against the real plug-in on the simulated board: every offered setting is
// set on a fresh board, and every other item is read before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/tunectl/item_coupling.h"
#include "tests/support/plugin_host.h"

namespace {

using test_support::CallGet;
using test_support::CallSet;
using test_support::PluginHost;
using test_support::RegisteredItem;

constexpr uint32_t kNotWritable = ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN | ITEM_FLAG_INTERNAL;

bool Answered(const ItemStatus& s) { return s.status == STATUS_OK || s.status == (STATUS_OK | STATUS_DEFAULT); }

TEST(ItemCoupling, AWriterIsSetBeforeWhatItWritesAndNothingElseMoves) {
    struct Case {
        const char* what;
        std::vector<ItemId> ids;
        std::vector<size_t> order;
    };
    const std::vector<Case> cases = {
        {"no writer", {0x03010011, 0x09080000, 0x0B070061}, {0, 1, 2}},
        {"the power-save switch before the switches it writes, registered after them",
         {0x09080000, 0x0B070060, 0x0B070061, 0x0B070075, 0x0B060055, 0x0B060080, 0x0B060081},
         {0, 4, 1, 2, 3, 5, 6}},
        {"a writer without the items it writes stays", {0x0B060055, 0x10080003}, {0, 1}},
        {"the power control already before its limit", {0x0B060080, 0x0B060081}, {0, 1}},
        {"the limit given first still follows its control", {0x0B060081, 0x03010011, 0x0B060080}, {1, 2, 0}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SetOrder(c.ids), c.order) << c.what;
}

// Items whose value is read from other items' settings (not written by them): a set of
// those changes what these read.
const std::map<ItemId, std::set<ItemId>> kReadFrom = {
    {0x0B060055, {0x0B070061, 0x0B070062}},  // "Set Power Save C-state": the C-states and the package limit
    {0x0B060083, {0x0B060080, 0x0B060081}},  // "PPT PS Flag": the package power limits as programmed
    // The monitor's rails as their regulators deliver them: the core rail the regulator's output
    // (its voltage, the processor's request, its load-line), the memory controller rail the
    // auxiliary regulator's, the system agent rail the processor's own setting.
    {0x06020011, {0x03020027, 0x030D0012, 0x0E080020}},
    {0x06020083, {0x0302001B}},
    {0x06020091, {0x030D0022}},
};

// A value the item offers other than `current`.
int32_t Another(const ItemDescriptor& d, int32_t current) {
    if (d.count > 0) return (current + 1) % d.count;
    if (d.lowerLimit != 0 || d.upperLimit != 0) return current == d.lowerLimit ? d.upperLimit : d.lowerLimit;
    return current + 1;
}

TEST(ItemCoupling, ASetChangesNoOtherItemButThoseItIsDefinedToWrite) {
    PluginHost host(TUNELINK_PATH);
    std::set<ItemId> seenWritten;
    // The default board, and boards whose package power control starts on or keeps other limits.
    for (const char* board : {"k900b", "k900b-power-saving", "k900b-no-restore-limits", "k900b-locked-65w"}) {
        ASSERT_TRUE(host.Start(board)) << host.Error();
        std::vector<ItemId> settings;
        for (const RegisteredItem& item : host.Items())
            if ((item.descriptor.flags & kNotWritable) == 0 && !HoldsNoSetting(item.descriptor.id))
                settings.push_back(item.descriptor.id);
        for (const ItemId target : settings) {
            ASSERT_TRUE(host.Start(board)) << host.Error();
            std::map<ItemId, ItemStatus> before;
            for (const RegisteredItem& item : host.Items()) before[item.descriptor.id] = CallGet(item);
            if (!Answered(before[target])) continue;  // nothing known to change from
            const RegisteredItem& item = *host.Find(target);
            const int32_t value = Another(item.descriptor, before[target].value);
            CallSet(item, value, OP_STORE | OP_APPLY);
            const std::span<const ItemId> written = WrittenBy(target);
            for (const RegisteredItem& other : host.Items()) {
                const ItemId id = other.descriptor.id;
                const ItemStatus after = CallGet(other);
                if (id == target || HoldsNoSetting(id) ||
                    (after.status == before[id].status && after.value == before[id].value))
                    continue;
                const bool writes = std::find(written.begin(), written.end(), id) != written.end();
                const auto reads = kReadFrom.find(id);
                const bool readsFrom = reads != kReadFrom.end() && reads->second.count(target) != 0;
                EXPECT_TRUE(writes || readsFrom)
                    << board << ": setting " << std::hex << target << " to " << std::dec << value << " changed " << std::hex
                    << id << " (" << std::dec << before[id].value << " -> " << after.value << ")";
                if (writes) seenWritten.insert(target);
            }
        }
    }
    // Every writer of offered items was seen to write one: the table is not stale.
    for (const ItemWrites& w : ItemsThatWriteOthers()) {
        const bool offered = std::any_of(w.written.begin(), w.written.end(), [&host](ItemId id) { return host.Find(id) != nullptr; });
        if (offered) {
            EXPECT_EQ(seenWritten.count(w.writer), 1u) << std::hex << w.writer;
        }
    }
}

TEST(ItemCoupling, AnItemThatHoldsNoSettingIsFedByTheHostOrMeasured) {
    PluginHost host(TUNELINK_PATH);
    ASSERT_TRUE(host.Start("k900b")) << host.Error();
    for (const ItemId id : {ItemId{0x0406002C}, ItemId{0x0406002D}, ItemId{0x0B060082}}) {
        EXPECT_TRUE(HoldsNoSetting(id)) << std::hex << id;
        const RegisteredItem* item = host.Find(id);
        ASSERT_NE(item, nullptr) << std::hex << id;
        EXPECT_EQ(item->descriptor.flags & kNotWritable, 0u) << std::hex << id << ": offered with a set";
    }
    // The temperatures the host feeds to the fan controllers: nothing to read until the host gives one.
    for (const ItemId id : {ItemId{0x0406002C}, ItemId{0x0406002D}}) {
        const RegisteredItem& item = *host.Find(id);
        EXPECT_FALSE(Answered(CallGet(item))) << std::hex << id;
        CallSet(item, 57, OP_STORE | OP_APPLY);
        EXPECT_EQ(CallGet(item).value, 57) << std::hex << id;
    }
    // The package power: what the package draws, whatever was set.
    const RegisteredItem& power = *host.Find(0x0B060082);
    const int32_t first = CallGet(power).value;
    CallSet(power, first, OP_STORE | OP_APPLY);
    SimSetPackagePowerMilliwatts(SimPackagePowerMilliwatts() / 2);
    CallGet(*host.Find(0x03010011));  // the board's time passes with a mailbox read
    EXPECT_LT(CallGet(power).value, first);
    // A setting is none of them.
    for (const ItemId id : {ItemId{0x0B070061}, ItemId{0x0B060081}, ItemId{0x03010011}}) EXPECT_FALSE(HoldsNoSetting(id));
}

}  // namespace
