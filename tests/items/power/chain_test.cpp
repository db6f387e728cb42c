// Groups 0x09 and 0x0B on the default board and its variants: what is
// created, what is offered, and what the constructors leave in the descriptors.
#include "power_fixture.h"

namespace power_test {
namespace {

constexpr ItemId kOffered[] = {
    0x090600A0, 0x09060001, 0x09080000,
    0x0B0600A0, 0x0B060001, 0x0B060024, 0x0B070060, 0x0B070061, 0x0B070062, 0x0B070063, 0x0B070064,
    0x0B070065, 0x0B070066, 0x0B070067, 0x0B070068, 0x0B070069, 0x0B070070, 0x0B070071, 0x0B070072,
    0x0B070073, 0x0B070074, 0x0B070075, 0x0B060055, 0x0B060080, 0x0B060081, 0x0B060082, 0x0B060083,
};
constexpr ItemId kHidden[] = {0x0B24FF00, 0x0B24FF16, 0x0B24FF84, 0x0B24FF85, 0x0B24FF86, 0x0B24FF87, 0x0B24FF88,
                              0x0B24FF89, 0x0B24FF8A, 0x0B24FF8B, 0x0B24FF8C, 0x0B24FF8D, 0x0B24FF8E};

TEST_F(PowerItems, EveryRowIsCreatedAndTheNamedOnesAreOfferedInTableOrder) {
    BuildBoard("k900b");
    RunChain(OcProfileChain(), *arena_);
    RunChain(PowerPlatformChain(), *arena_);
    EXPECT_EQ(RegisteredIds(), std::vector<ItemId>(std::begin(kOffered), std::end(kOffered)));
    for (ItemId id : kHidden) {
        ASSERT_NE(FindItemSlot(id), nullptr) << std::hex << id;
        EXPECT_NE(*FindItemSlot(id), nullptr) << "created and kept in its slot: " << std::hex << id;
    }
    EXPECT_EQ(OcProfileChain().size() + PowerPlatformChain().size(), std::size(kOffered) + std::size(kHidden));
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
        for (ItemId id : kOffered) {
            if (id != 0x09060001) {
                EXPECT_EQ(Info(id).flags & ITEM_FLAG_INTERNAL, 0u) << std::hex << id;
            }
        }
        EXPECT_EQ((Info(kPptCtrl).flags & ITEM_FLAG_HIDDEN) != 0, c.controlHidden);
    }
}

}  // namespace
}  // namespace power_test
