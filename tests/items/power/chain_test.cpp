// Groups 0x09 and 0x0B on the default board and its variants: what is
// created, what is offered, and what the constructors leave in the descriptors.
#include "power_fixture.h"

#include "tests/support/chain_rows.h"

namespace power_test {
namespace {

// The two groups' offered rows, and their hidden settings rows, in table order.
std::vector<ItemId> OfferedRows() {
    std::vector<ItemId> ids = test_support::OfferedRowIds(OcProfileChain());
    for (ItemId id : test_support::OfferedRowIds(PowerPlatformChain())) ids.push_back(id);
    return ids;
}
std::vector<ItemId> HiddenRows() {
    std::vector<ItemId> ids = test_support::HiddenRowIds(OcProfileChain());
    for (ItemId id : test_support::HiddenRowIds(PowerPlatformChain())) ids.push_back(id);
    return ids;
}

TEST_F(PowerItems, EveryRowIsCreatedAndTheNamedOnesAreOfferedInTableOrder) {
    BuildBoard("k900b");
    RunChain(OcProfileChain(), *arena_);
    RunChain(PowerPlatformChain(), *arena_);
    EXPECT_EQ(RegisteredIds(), OfferedRows());
    ASSERT_FALSE(HiddenRows().empty());
    for (ItemId id : HiddenRows()) {
        ASSERT_NE(FindItemSlot(id), nullptr) << std::hex << id;
        EXPECT_NE(*FindItemSlot(id), nullptr) << "created and kept in its slot: " << std::hex << id;
    }
}

TEST_F(PowerItems, CreationTracesOfferedItemsOnlyWithTheConstructorsLines) {
    BuildBoard("k900b");
    RunChain(PowerPlatformChain(), *arena_);
    const auto trace = Trace();
    auto count = [&](const std::string& line) { return std::count(trace.begin(), trace.end(), line); };
    EXPECT_EQ(count("to initialize item 0B24FF00\r\n"), 0) << "hidden items are created silently";
    EXPECT_EQ(count("to initialize item 0B060024\r\n"), 1);
    EXPECT_EQ(count("C_TURBO_PROFILE::C_TURBO_PROFILE\r\n"), 1);
    // Each of the four package power constructors reads the BIOS's facts and the processor's TDP.
    const std::vector<std::string> constructor = {
        "CtdpPowerLimit1:125\r\n", "CtdpPowerLimit2:253\r\n", "CpuGeneration:1\r\n", "IsRplRefresh:1\r\n",
        "NumberOfSupportedCores:8\r\n", "NumberOfSupportedAtomCores:16\r\n", "PackageTdp:125\r\n",
        "GetCtdpOptimizeValue:125\r\n", "PowerSavingMode:0\r\n"};
    // The item's own line is traced before its constructor runs, so the nine lines that follow are
    // what that one constructor reads, in order.
    auto first = std::find(trace.begin(), trace.end(), "to initialize item 0B060080\r\n");
    ASSERT_NE(first, trace.end());
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 1 + constructor.size()), constructor);
    for (const std::string& line : constructor) EXPECT_EQ(count(line), 4) << line;
}

TEST_F(PowerItems, PackagePowerDescriptorsAfterConstruction) {
    struct Case {
        ItemId id;
        uint32_t flags, minimum;
        int32_t step, count;
    } const cases[] = {
        {kPptCtrl, ITEM_FLAG_BIT27, 0, 1, 2},
        {kPptLimit, ITEM_FLAG_BIT27, 0, 1, 4096},
        {kPptValue, 0, 0xFF000000, 100, 40951},
        {kPptPsFlag, 0, 0, 1, 2},
    };
    // With a minimum of 0 and a step of 1, the limit's count of 4096 spans 0 to 4095, the highest
    // whole watt the item can program.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        const ItemDescriptor d = Info(c.id);
        EXPECT_EQ(d.flags, c.flags);
        EXPECT_EQ(d.minimum, c.minimum);
        EXPECT_EQ(d.step, c.step);
        EXPECT_EQ(d.count, c.count);
        EXPECT_EQ(d.defaultValue, 0);
    }
}

TEST_F(PowerItems, VariantsHideOrHoldBackWhatTheirProcessorLacks) {
    struct Case {
        const char* profile;
        bool customRatioOffered;
        bool controlHidden;  // no optimized limit for the processor
    } const cases[] = {
        {"k900b", true, false},
        {"k900b-locked", false, true},       // locked 125 W: no row
        {"k900b-locked-65w", false, false},  // locked 65 W: 65 W
        {"k900b-cpu-gen3", true, true},
        {"k900b-power-unit-8", true, true},  // TDP reads 0
        {"k900b-power-unit-0", true, false},  // counts in whole watts: TDP 125
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Build(c.profile);
        EXPECT_EQ((Info(0x09060001).flags & ITEM_FLAG_INTERNAL) != 0, !c.customRatioOffered);
        for (ItemId id : OfferedRows()) {
            if (id != 0x09060001) {
                EXPECT_EQ(Info(id).flags & ITEM_FLAG_INTERNAL, 0u) << std::hex << id;
            }
        }
        EXPECT_EQ((Info(kPptCtrl).flags & ITEM_FLAG_HIDDEN) != 0, c.controlHidden);
    }
}

}  // namespace
}  // namespace power_test
