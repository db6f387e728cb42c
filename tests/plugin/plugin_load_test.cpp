// Loads the real plug-in library as a host does and checks what the
// registry sees.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tunectl/item_view.h"
#include "sim/control.h"
#include "tests/support/plugin_host.h"

namespace {

using EntryFn = int(KSTDCALL*)(void*, uint32_t, void*);
using MainFn = void(KSTDCALL*)(uint32_t, uint32_t, uint32_t, uint32_t);

// One row per item of the first chain. A null name means that the registry must report no name at
// all, and value is what GetItem answers.
struct Expected {
    ItemId id;
    const char* name;
    int32_t step, count;
    int32_t value;
};
// The order is part of the expectation: rows are matched with registry entries and trace lines by
// index, and other tests rely on row 1 being the item that answers 0x40.
const Expected kSystemInfo[] = {
    {0x000600A0, nullptr, 0, 0, 0},         {0x00060001, "Item flag", 0, 0, 0x40},
    {0x00060008, "Item capability", 0, 0, 0}, {0x00060009, "Item control", 0, 0, 0},
    {0x00070005, "New CPU Installed", 1, 2, 0}, {0x0006000C, nullptr, 0, 0, 0},
};

class PluginLoad : public ::testing::Test {
protected:
    // The board is chosen and the registry emptied before dlopen, because the library creates and
    // registers its items while it is being loaded.
    void SetUp() override {
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        NemloClear();
        handle_ = dlopen(TUNELINK_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override {
        // The unload test sets the handle to null between its two loads, so a failure there leaves
        // nothing to close.
        if (handle_) dlclose(handle_);
    }
    std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.push_back(SimTraceLine(i));
        return lines;
    }
    void* handle_ = nullptr;
};

TEST_F(PluginLoad, RegistrySeesTheSystemInformationItemsInTableOrder) {
    const auto items = ReadAllItems();
    ASSERT_GE(items.size(), std::size(kSystemInfo));  // the first chain's items come first
    for (size_t i = 0; i < std::size(kSystemInfo); ++i) {
        const ItemDescriptor& d = items[i].descriptor;
        SCOPED_TRACE(IdText(kSystemInfo[i].id));
        EXPECT_EQ(d.id, kSystemInfo[i].id);
        EXPECT_EQ(items[i].name.has_value(), kSystemInfo[i].name != nullptr);
        if (kSystemInfo[i].name) {
            EXPECT_EQ(*items[i].name, kSystemInfo[i].name);
        }
        EXPECT_EQ(d.flags, ITEM_FLAG_HIDDEN);
        EXPECT_EQ(d.defaultValue, 0);
        EXPECT_EQ(d.minimum, 0u);
        EXPECT_EQ(d.step, kSystemInfo[i].step);
        EXPECT_EQ(d.count, kSystemInfo[i].count);
        EXPECT_EQ(d.options, nullptr);
        EXPECT_EQ(d.lowerLimit, 0);
        EXPECT_EQ(d.upperLimit, 0);
        EXPECT_EQ(items[i].status, STATUS_OK);
        EXPECT_EQ(items[i].value, kSystemInfo[i].value);
    }
}

// Each item gives two neighbouring lines, creation and then registration, so the six rows make
// twelve lines. Only that many are compared, since later chains trace their own items after them.
TEST_F(PluginLoad, CreationIsTracedItemByItem) {
    std::vector<std::string> expected;
    for (const auto& e : kSystemInfo) {
        char line[64];
        snprintf(line, sizeof line, "to initialize item %08X\r\n", e.id);
        expected.push_back(line);
        snprintf(line, sizeof line, "register item %08X\r\n", e.id);
        expected.push_back(line);
    }
    const std::vector<std::string> traced = Trace();
    ASSERT_GE(traced.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(traced.begin(), traced.begin() + expected.size()), expected);
}

TEST_F(PluginLoad, SystemInformationItemsRefuseSetItem) {
    NemloEntry entry;
    for (uint32_t i = 0; i < std::size(kSystemInfo) && NemloEntryAt(i, &entry) == 0; ++i) {
        // The raw registry entry is called without the host helpers, so value and operation are
        // filled in by hand.
        ItemStatus s{};
        s.value = 1;
        s.operation = OP_STORE | OP_APPLY;
        entry.set(&s);
        EXPECT_EQ(s.status, STATUS_UNSUPPORTED) << "entry " << i;
    }
}

TEST_F(PluginLoad, OtherLoaderNoticesCreateNothing) {
    auto entry = reinterpret_cast<EntryFn>(dlsym(handle_, "TunelinkLibraryEntry"));
    ASSERT_NE(entry, nullptr);
    // Both counts are taken after the load, so they already include its registrations and must not
    // move again.
    const uint32_t traced = SimTraceLineCount();
    const uint32_t registered = NemloEntryCount();
    // Reason 1 is not in the list; each of the others has to return 1 and leave both counts as
    // they were.
    for (uint32_t reason : {0u, 2u, 3u}) EXPECT_EQ(entry(nullptr, reason, nullptr), 1) << "reason " << reason;
    EXPECT_EQ(NemloEntryCount(), registered);
    EXPECT_EQ(SimTraceLineCount(), traced);
}

TEST_F(PluginLoad, NoOpExportsTakeFourArguments) {
    for (const char* name : {"main", "mainA", "mainW"}) {
        auto fn = reinterpret_cast<MainFn>(dlsym(handle_, name));
        ASSERT_NE(fn, nullptr) << name;
        const uint32_t registered = NemloEntryCount();
        // Called many times through stdcall pointers: a convention mismatch would wreck the stack.
        for (int i = 0; i < 1000; ++i) fn(1, 2, 3, 4);
        EXPECT_EQ(NemloEntryCount(), registered) << name;
    }
}

TEST_F(PluginLoad, EntryPointsSurviveManyCdeclCalls) {
    NemloEntry entry;
    // Entry 1 is item 0x00060001, whose constant 0x40 makes a wrong answer easy to see. A stack
    // left unbalanced by a few bytes per call would add up over the 10000 calls.
    ASSERT_EQ(NemloEntryAt(1, &entry), 0);
    for (int i = 0; i < 10000; ++i) {
        ItemStatus s{};
        entry.get(&s);
        ASSERT_EQ(s.value, 0x40);
    }
}

TEST_F(PluginLoad, UnloadThenLoadStartsFresh) {
    const uint32_t registered = NemloEntryCount();
    const uint32_t traced = SimTraceLineCount();
    ASSERT_GE(registered, std::size(kSystemInfo));
    dlclose(handle_);
    // Set to null at once, so that TearDown does not close the same handle twice if a later
    // assertion ends the test.
    handle_ = nullptr;
    // With RTLD_NOLOAD dlopen returns a handle only for a library that is still resident. Null
    // therefore proves the unload was real; otherwise the next dlopen would not run the load-time
    // code again.
    EXPECT_EQ(dlopen(TUNELINK_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed in memory";
    // Registry and trace are emptied by hand so that the second load counts from zero and can be
    // compared with the first.
    NemloClear();
    SimClearTrace();
    handle_ = dlopen(TUNELINK_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr);
    EXPECT_EQ(NemloEntryCount(), registered);
    EXPECT_EQ(SimTraceLineCount(), traced);
    EXPECT_EQ(ReadAllItems()[1].value, 0x40);
}

// The host runner the measurements and campaigns use: a restart is a fresh board and a fresh load.
TEST(PluginHostRunner, RestartsOnAFreshBoardAndRefusesAnUnknownOne) {
    test_support::PluginHost host(TUNELINK_PATH);
    ASSERT_TRUE(host.Start("k900b")) << host.Error();
    // Kept as a number because the restart below replaces the item list.
    const size_t registered = host.Items().size();
    const test_support::RegisteredItem* flag = host.Find(0x00060001);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(test_support::CallGet(*flag).value, 0x40);
    ASSERT_TRUE(host.Start("k900b")) << host.Error();
    EXPECT_EQ(host.Items().size(), registered);
    // A failed start must also drop the previous board's items and registrations, or a caller
    // could go on calling into a library that is no longer loaded.
    EXPECT_FALSE(host.Start("no-such-board"));
    EXPECT_NE(host.Error().find("no-such-board"), std::string::npos);
    EXPECT_TRUE(host.Items().empty());
    EXPECT_EQ(NemloEntryCount(), 0u);
}

}  // namespace
