#include "items/bios/nvram_items.h"

#include "tests/support/item_calls.h"
#include "items/bios/hidden_items.h"

#include <cstring>
#include <memory>
#include <new>

#include "firmware_fixture.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/core/board.h"
#include "sim/firmware/firmware_layout.h"

using namespace firmware;
using namespace plugin;

namespace {

namespace L = sim::acpi_layout;
constexpr const char* kSetupGuidText = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";

class NvramItems : public FirmwareTest {
protected:
    ItemStatus Get(C_ITEM& item) { return test_support::GetItemAsHost(item); }
    ItemStatus Set(C_ITEM& item, int32_t value, uint32_t operation) {
        return test_support::SetItemAsHost(item, value, operation);
    }
    // Reads the simulator's variable directly rather than through an item, so it shows what the
    // BIOS holds even when an item's cache says something else.
    uint32_t SetupByte(uint32_t offset) {
        uint32_t v = 0;
        EXPECT_EQ(SimReadVariableField("Setup", kSetupGuidText, offset, 1, &v), 0);
        return v;
    }
    // Replaces the DSDT with one whose body names only XXXX, so a search for any other name in it
    // comes back empty.
    void BreakDsdt() {
        sim::BoardAcpiTables().PlaceTable(L::kDsdtAddress, sim::DsdtWithBody(std::vector<uint8_t>{0x08, 'X', 'X', 'X', 'X', 0}));
    }
};

// Builds an item of the named class on offset 0x20, width 2.
template <class Item>
std::shared_ptr<C_ITEM> Make() {  // items have no virtual destructor: shared_ptr deletes the real type
    // The descriptor sets only the id. Without a count there is no range check, which lets the
    // 0x4321 store below through.
    return std::shared_ptr<C_ITEM>(new Item(ItemDescriptor{.id = 0x0B24FF00}, 2, 0x20));
}

// Some variables share a GUID and differ only in name, so a marker of its own in each one shows
// that an item uses the right pair.
TEST_F(NvramItems, EachVariantReadsItsOwnVariable) {
    struct Case {
        const char* name;
        const char* guid;
        std::shared_ptr<C_ITEM> (*make)();
    };
    const Case cases[] = {
        {"Setup", kSetupGuidText, &Make<C_SETUP_ITEM>},
        {"QuorKelvoSetupData", kSetupGuidText, &Make<C_FANSETUP_ITEM>},
        {"VARSTORE_OCMR_SETTINGS_NAME", "A3A3B874-7636-4182-BA1E-F52C584494E3", &Make<C_OCMR_ITEM>},
        {"VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", "A3A3B874-7636-4182-BA1E-F52C584494E3", &Make<C_OCMR_AP_ITEM>},
        {"CpuSetup", "B08F97FF-E6E8-4193-A997-5E9E9B0ADB32", &Make<C_CPUSETUP_ITEM>},
        {"PchSetup", "4570B7F1-ADE8-4943-8DC3-406472842384", &Make<C_PCHSETUP_ITEM>},
        {"SaSetup", "72C5E28C-7783-43A1-8767-FAD73FCCAFA4", &Make<C_SASETUP_ITEM>},
    };
    uint32_t marker = 0x1100;
    // The markers run from 0x1101 for Setup to 0x1107 for SaSetup. All are written before any item
    // reads, so a wrong variable yields a wrong number instead of zero.
    for (const Case& c : cases) ASSERT_EQ(SimWriteVariableField(c.name, c.guid, 0x20, 2, ++marker), 0) << c.name;
    marker = 0x1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = c.make();
        EXPECT_EQ(Get(*item).value, static_cast<int32_t>(++marker));
        // A store that landed in the variable of a later case would also overwrite the marker
        // expected there.
        EXPECT_EQ(Set(*item, 0x4321, OP_STORE).status, STATUS_OK);
        uint32_t stored = 0;
        ASSERT_EQ(SimReadVariableField(c.name, c.guid, 0x20, 2, &stored), 0);
        EXPECT_EQ(stored, 0x4321u);
    }
}

TEST_F(NvramItems, AFieldIsCutToItsWidthWhateverTheBiosLeavesAbove) {
    // A BIOS whose reply fills the whole data word.
    sim::Board::Instance().Smi().Register(0x90, [](uint8_t, const KesmoRegisterImage&) {
        // The handler ignores the width asked for and always answers four bytes. Cut to one byte
        // the word is 0xEF, to two it is 0xCDEF, and all four bytes give a negative int32_t.
        const uint32_t word = 0x89ABCDEF;
        sim::Board::Instance().Memory().Write(sim::layout::kVariableBufferAddress + 8, &word, 4);
    });
    struct Case {
        uint32_t width;
        int32_t value;
    };
    for (const Case c : {Case{1, 0xEF}, Case{2, 0xCDEF}, Case{4, static_cast<int32_t>(0x89ABCDEF)}}) {
        // Each width gets a new item, because an item that has already read would answer from its
        // cache.
        C_SETUP_ITEM item({.id = 0x10FF0001}, c.width, 2);
        EXPECT_EQ(Get(item).value, c.value) << c.width;
    }
}

TEST_F(NvramItems, TheFirstReadIsCachedAndADefaultFieldAnswers0x21) {
    C_SETUP_ITEM fastBoot({.id = 0x10080003, .name = "Fast Boot", .count = 2}, 1, 2);
    ASSERT_EQ(SetupByte(2), 0u);
    SimResetCounters();
    for (int i = 0; i < 3; ++i) {
        const ItemStatus s = Get(fastBoot);
        EXPECT_EQ(s.status, STATUS_OK | STATUS_DEFAULT);
        EXPECT_EQ(s.value, 0);
    }
    EXPECT_EQ(SimCounter("smi"), 2u) << "the first read, asked twice as it answered 0, is cached";
    // Two instances on one field keep their own caches.
    C_SETUP_ITEM hidden({.id = 0x10FF0002}, 1, 2);
    EXPECT_EQ(Set(fastBoot, 1, OP_STORE).status, STATUS_OK);
    EXPECT_EQ(Get(hidden).value, 1);
    EXPECT_EQ(Set(hidden, 0, OP_STORE).status, STATUS_OK);
    EXPECT_EQ(Get(fastBoot).value, 1);
}

TEST_F(NvramItems, OnlyAStoreWritesAndAStoredValueIsAnsweredWithoutAnotherSmi) {
    C_SETUP_ITEM item({.id = 0x10080003, .name = "Fast Boot", .count = 2}, 1, 2);
    EXPECT_EQ(Get(item).value, 0);
    SimResetCounters();
    for (uint32_t operation : {0u, OP_APPLY}) {
        EXPECT_EQ(Set(item, 1, operation).status, STATUS_OK);
        EXPECT_EQ(SetupByte(2), 0u);
        EXPECT_EQ(Get(item).value, 0);  // the cache is unchanged
    }
    EXPECT_EQ(SimCounter("smi"), 0u);
    EXPECT_EQ(Set(item, 1, OP_STORE | OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimCounter("smi"), 2u) << "the write and its read-back";
    EXPECT_EQ(SetupByte(2), 1u);
    const ItemStatus s = Get(item);
    EXPECT_EQ(s.value, 1);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(SimCounter("smi"), 2u);
}

TEST_F(NvramItems, AnIndexOutsideTheRangeIsRefusedAndNothingWritten) {
    C_SETUP_ITEM offered({.id = 0x10080004, .name = "Boot mode afer G3", .count = 2}, 1, 0xD39);
    EXPECT_EQ(Get(offered).value, 0);
    SimResetCounters();
    // A count of 2 allows 0 and 1, so these are the first value above the range, one below it and
    // the largest int32_t.
    for (int32_t value : {2, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(Set(offered, value, OP_STORE).status, STATUS_FAILED) << value;
        EXPECT_EQ(Get(offered).value, 0);
    }
    // The refusal comes before any request, and the reads in the loop are served from the 0 cached
    // earlier.
    EXPECT_EQ(SimCounter("smi"), 0u);
    EXPECT_EQ(SetupByte(0xD39), 0u);
    // Hidden items have no count and take any value.
    C_SETUP_ITEM hidden({.id = 0x10FF0003}, 1, 0xD39);
    EXPECT_EQ(Set(hidden, 7, OP_STORE).status, STATUS_OK);
    EXPECT_EQ(SetupByte(0xD39), 7u);
}

TEST_F(NvramItems, ABiosThatCannotBeReachedIsAFailureNotAValue) {
    BreakDsdt();
    C_SETUP_ITEM item({.id = 0x10080003, .name = "Fast Boot", .count = 2}, 1, 2);
    // The field is given a 1 so that a failed read cannot be mistaken for a real 0.
    ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuidText, 2, 1, 1), 0);
    SimResetCounters();
    ItemStatus s = Get(item);
    EXPECT_EQ(s.status, STATUS_FAILED);
    // A failed read leaves the caller's value alone, so callers have to look at the status first.
    EXPECT_EQ(s.value, test_support::kUntouchedValue);
    EXPECT_EQ(Set(item, 0, OP_STORE).status, STATUS_FAILED);
    EXPECT_EQ(SimCounter("smi"), 0u);
    EXPECT_EQ(SetupByte(2), 1u);

    // Nothing was cached: once the BIOS answers, the field is read.
    sim::BoardAcpiTables().PlaceTable(L::kDsdtAddress, sim::StandardDsdt(true, true));
    // The same item succeeds now, so a failed lookup is not remembered either.
    s = Get(item);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(s.value, 1);
    EXPECT_EQ(SimCounter("smi"), 1u);

    // A write that cannot be delivered keeps the cache as it was.
    SimInjectMapFailure(sim::layout::kVariableBufferAddress, 1);
    EXPECT_EQ(Set(item, 0, OP_STORE).status, STATUS_FAILED);
    SimClearMapFailures();
    EXPECT_EQ(Get(item).value, 1);
}

TEST_F(NvramItems, ARequestTheBiosLeftUnansweredIsAFailureAndKeepsTheCache) {
    uint32_t absent = 0;
    while (absent < SimFaultKindCount() && std::strcmp(SimFaultName(absent), "variable_service_absent") != 0) ++absent;
    ASSERT_LT(absent, SimFaultKindCount());
    ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuidText, 2, 1, 1), 0);
    C_SETUP_ITEM item({.id = 0x10080003, .name = "Fast Boot", .count = 2}, 1, 2);

    SimArmFault(absent, 0, 0xFFFFFFFF);
    const ItemStatus unread = Get(item);
    EXPECT_EQ(unread.status, STATUS_FAILED);
    EXPECT_EQ(unread.value, test_support::kUntouchedValue);
    SimClearFaults();
    EXPECT_EQ(Get(item).value, 1) << "nothing was cached";

    struct Case {
        uint32_t skip;
        const char* what;
    };
    for (const Case c : {Case{0, "the write unanswered"}, Case{1, "its read-back unanswered, then answered"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuidText, 2, 1, 1), 0);
        EXPECT_EQ(Set(item, 1, OP_STORE).status, STATUS_OK);
        SimArmFault(absent, c.skip, 1);
        const int32_t status = Set(item, 0, OP_STORE).status;
        SimClearFaults();
        EXPECT_EQ(status, c.skip == 0 ? STATUS_FAILED : STATUS_OK);
        EXPECT_EQ(SetupByte(2), c.skip == 0 ? 1u : 0u);
        EXPECT_EQ(Get(item).value, static_cast<int32_t>(SetupByte(2))) << "the cache holds what the field holds";
    }
}

TEST_F(NvramItems, AFourByteFieldOfAllOnesIsReadEveryTime) {
    ASSERT_EQ(SimWriteVariableField("CpuSetup", "B08F97FF-E6E8-4193-A997-5E9E9B0ADB32", 0x40, 4, 0xFFFFFFFF), 0);
    C_CPUSETUP_ITEM item({.id = 0x0B24FF8D}, 4, 0x40);
    SimResetCounters();
    // All ones in four bytes is -1 as int32_t, the one answer that is not served from the cache.
    // Narrower fields cannot produce it: two bytes give at most 0xFFFF.
    EXPECT_EQ(Get(item).value, -1);
    EXPECT_EQ(Get(item).value, -1);
    EXPECT_EQ(SimCounter("smi"), 2u);
}

TEST_F(NvramItems, AHiddenItemReadsAndWritesItsFieldForOtherItems) {
    ASSERT_EQ(SimWriteVariableField("VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", "A3A3B874-7636-4182-BA1E-F52C584494E3", 12,
                                    2, 125),
              0);
    C_OCMR_AP_ITEM item({.id = 0x0B24FF8A}, 2, 12);
    C_ITEM* slot = &item;
    SimResetCounters();
    EXPECT_EQ(ReadHiddenItem(&slot), 125);
    EXPECT_EQ(ReadHiddenItem(&slot), 125);
    EXPECT_EQ(SimCounter("smi"), 1u);
    EXPECT_EQ(WriteHiddenItem(&slot, 0x1FF), STATUS_OK);
    EXPECT_EQ(ReadHiddenItem(&slot), 0x1FF);  // from the refreshed cache
    EXPECT_EQ(SimCounter("smi"), 3u) << "one read, then the write and its read-back";
    uint32_t stored = 0;
    ASSERT_EQ(SimReadVariableField("VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", "A3A3B874-7636-4182-BA1E-F52C584494E3", 12, 2,
                                   &stored),
              0);
    EXPECT_EQ(stored, 0x1FFu);

    // A field that reads 0 answers 0x21 to its accessor; the callers look only at the value.
    C_OCMR_AP_ITEM zero({.id = 0x0B24FF8B}, 1, 19);
    ItemStatus s{};
    zero.GetItem(&s);
    EXPECT_EQ(s.status, STATUS_OK | STATUS_DEFAULT);

    // An empty slot (the arena refused the item) reads 0 and stores nothing.
    C_ITEM* empty = nullptr;
    EXPECT_EQ(ReadHiddenItem(&empty), 0);
    EXPECT_EQ(WriteHiddenItem(&empty, 1), STATUS_FAILED);
    // An item that cannot reach the BIOS leaves the value at 0.
    BreakDsdt();
    ForgetVariableBuffer();
    C_OCMR_AP_ITEM unreachable({.id = 0x0B24FF86}, 1, 16);
    C_ITEM* unreachableSlot = &unreachable;
    EXPECT_EQ(ReadHiddenItem(&unreachableSlot), 0);
}

}  // namespace
