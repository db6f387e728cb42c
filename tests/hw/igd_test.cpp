/*
 * Checks how two host bridge words are turned into a one-byte graphics flag, and how the graphics
 * device's vendor id is read. Each test puts values into the simulated board's physical memory or
 * picks a board that has them, calls the reader, then compares the output and the trace text.
 * Selecting a board also starts a new trace, so a trace comparison covers just the calls made
 * since the last selection.
 */
#include "hw/igd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/control.h"

using namespace hw;

namespace {

std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
    return lines;
}

class Igd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
    // Runs after each test, including those with injected failures, so a mapping left open on any
    // path shows up here.
    void TearDown() override { EXPECT_EQ(SimOpenMappingCount(), 0u); }
    // Both words sit in the page at 0xC0000000, at offsets 0x50 and 0x54.
    void SetHostBridge(uint32_t reg50, uint32_t reg54) {
        ASSERT_EQ(SimWritePhys(0xC0000050, &reg50, 4), 0);
        ASSERT_EQ(SimWritePhys(0xC0000054, &reg54, 4), 0);
    }
};

TEST_F(Igd, TheFlagNeedsTheDeviceEnabledAndItsVgaFunctionOn) {
    struct Case {
        uint32_t reg50, reg54;
        uint8_t flag;
    };
    // The flag is 1 only when bit 1 of the first word is clear and bit 4 of the second is set.
    // 0x8019 has bit 4 and 0x8009 lacks it; 0x1C2 has bit 1 and 0x1C0 lacks it. The rows with
    // nearly all bits set show that no other bit counts.
    const Case cases[] = {
        {0x000001C0, 0x00008019, 1},  // enabled, VGA on
        {0x00000000, 0x00000010, 1},
        {0x000001C2, 0x00008019, 0},  // VGA function disabled: 0 whatever 0x54 says
        {0x00000002, 0xFFFFFFFF, 0},
        {0x000001C0, 0x00008009, 0},  // device 2 not enabled
        {0xFFFFFFFD, 0xFFFFFFEF, 0},
    };
    for (const Case& c : cases) {
        SetHostBridge(c.reg50, c.reg54);
        // 0xEE is neither answer, so a reader that wrote nothing would fail the comparison.
        uint8_t flag = 0xEE;
        ReadIgdInUse(&flag);
        EXPECT_EQ(flag, c.flag) << std::hex << c.reg50 << " " << c.reg54;
    }
}

TEST_F(Igd, TheBoardsHostBridgeTellsWhetherTheProcessorHasGraphics) {
    struct Case {
        const char* board;
        uint8_t flag;
    };
    for (const Case c : {Case{"k900b", 1}, Case{"k900b-no-igd", 0}}) {
        ASSERT_EQ(SimSelectBoard(c.board), 0);
        ReadIgdInUse(&IGD_OR_OGD);
        EXPECT_EQ(IGD_OR_OGD, c.flag) << c.board;
    }
    // Only the second board's lines remain, and both of its words say no: 0x1C2 has bit 1 set and
    // 0x8009 has bit 4 clear.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Reg50 = 0x1C2.\r\n", "Reg54 = 0x8009.\r\n"}));
}

TEST_F(Igd, UnreadableRegistersCountAsZero) {
    SetHostBridge(0x00000002, 0x00000010);
    SimInjectMapFailure(0xC0000000, 1);
    uint8_t flag = 0xEE;
    ReadIgdInUse(&flag);
    EXPECT_EQ(flag, 0);  // both words read as 0
    // The words set above would give flag 0 as well, so it is the traced zeros that show they were
    // not read.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Reg50 = 0x0.\r\n", "Reg54 = 0x0.\r\n"}));
}

TEST_F(Igd, VendorIdOfTheGraphicsDeviceIsTraced) {
    uint16_t vendor = 0;
    ReadIgdVendorId(&vendor);
    EXPECT_EQ(vendor, 0x8086);
    ASSERT_EQ(SimSelectBoard("k900b-no-igd"), 0);
    ReadIgdVendorId(&vendor);
    // A PCI configuration read with no device behind it returns all ones, so 0xFFFF means there is
    // no graphics device.
    EXPECT_EQ(vendor, 0xFFFF);
    // Device 2 on bus 0 starts 0x10000 above the configuration base, because each device takes
    // 0x8000 bytes.
    SimInjectMapFailure(0xC0010000, 1);
    vendor = 0x1234;
    ReadIgdVendorId(&vendor);
    EXPECT_EQ(vendor, 0x1234);  // left as it was
    EXPECT_EQ(Trace(), (std::vector<std::string>{"IGD Present = 0xFFFF.\r\n", "IGD Present = 0x1234.\r\n"}));
}

}  // namespace
