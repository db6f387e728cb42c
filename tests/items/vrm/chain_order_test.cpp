// Group 0x0E decides what it offers from the integrated-graphics flag that
// group 0x03 leaves behind, so it depends on running after it.
#include "vrm_fixture.h"

#include "tests/support/chain_rows.h"

namespace vrm_test {
namespace {

using ChainOrder = VrmItems;

constexpr ItemId kGraphicsItems[] = {kGraphicsLoadLine, kGraphicsCurrent, kGraphicsSwitching, kGraphicsFixedFrequency};

bool Internal(ItemDescriptor d) { return (d.flags & ITEM_FLAG_INTERNAL) != 0; }

TEST_F(ChainOrder, GraphicsItemsAreOfferedOnlyWhereGroup3FoundGraphicsInUse) {
    struct Case {
        const char* profile;
        bool cpuChainFirst;
        uint8_t flag;
        size_t flagTraces;  // "IGD_OR_OGD = 0" once per option item
    };
    for (const Case c : {Case{"k900b", true, 1, 0}, Case{"k900b-no-igd", true, 0, 9},
                         Case{"k900b-igd-vga-off", true, 0, 9},
                         Case{"k900b", false, 0, 9}}) {  // group 0x03 not run: the flag was never computed
        SCOPED_TRACE(std::string(c.profile) + (c.cpuChainFirst ? "" : " without group 0x03"));
        Build(c.profile, [] {}, c.cpuChainFirst);
        EXPECT_EQ(hw::IGD_OR_OGD, c.flag);
        // The group's offered rows, the graphics ones only where the flag is set.
        const std::vector<ItemId> rows = test_support::OfferedRowIds(VrmChain());
        const std::vector<ItemId> expected =
            c.flag != 0 ? rows : test_support::Without(rows, {std::begin(kGraphicsItems), std::end(kGraphicsItems)});
        std::vector<ItemId> registered;
        for (ItemId id : test_support::RegisteredIds())
            if (test_support::GroupOf(id) == 0x0E) registered.push_back(id);
        EXPECT_EQ(registered, expected);
        EXPECT_EQ(creation_.offered, expected.size());
        EXPECT_EQ(rows.size(), expected.size() + (c.flag != 0 ? 0 : std::size(kGraphicsItems)))
            << "every graphics item is an offered row";
        for (ItemId id : kGraphicsItems) {
            EXPECT_EQ(Internal(Info(id)), c.flag == 0) << std::hex << id;
        }
        for (ItemId id : {kCpuLoadLine, kCpuFixedFrequency, kInputLoadLine}) EXPECT_FALSE(Internal(Info(id)));
        size_t flagTraces = 0;
        for (const std::string& line : creation_.trace) flagTraces += line == "IGD_OR_OGD = 0 \r\n" ? 1 : 0;
        EXPECT_EQ(flagTraces, c.flagTraces);
        // An internal item is still created and answers through its slot.
        Poke(kVr, 0x2D, 0x44);
        EXPECT_EQ(Get(kGraphicsFixedFrequency).value, 2);
    }
}

TEST_F(ChainOrder, CreatingTheGroupLeavesTheRegulatorAlone) {
    EXPECT_EQ(creation_.Counter("smbus_transaction"), 0u);
    EXPECT_EQ(Setting(SIM_VRM_CPU_SWITCHING_KHZ), 300) << "as the controller came out of reset";
    EXPECT_EQ(Setting(SIM_VRM_CPU_LOADLINE_UOHM), 800);
    EXPECT_EQ(Setting(SIM_VRM_INPUT_LOADLINE_UOHM), 500);
}

}  // namespace
}  // namespace vrm_test
