#include "hw/pch_gpio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/control.h"
#include "tests/support/board_probes.h"

namespace {

constexpr hw::PchGpioPad kFanSensePad = 0x08050010;  // port id 0x6D, offset 0x0800
// Pad 0x10 times 16 bytes is 0x100; added to 0x700, where group 0x05 starts, it gives offset
// 0x0800 and the full address 0xE06D0800.
constexpr uint32_t kFanSenseAddress = 0xE0000000 | 0x6D << 16 | 0x0800;

using test_support::Counter;

using test_support::FaultKind;

std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
    return lines;
}

uint32_t Config(uint32_t address) {
    // The odd seed makes a word that was not filled in stand out, since EXPECT records the failure
    // but still lets the function return.
    uint32_t word = 0xDEADBEEF;
    EXPECT_EQ(SimPchPadConfig(address, &word), 0) << std::hex << address;
    return word;
}

class PchGpio : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
    void TearDown() override { EXPECT_EQ(SimOpenMappingCount(), 0u); }
};

TEST_F(PchGpio, PadsAreFoundThroughTheirGroupsPortAndBase) {
    struct Case {
        hw::PchGpioPad pad;
        uint32_t address;
        const char* trace;
    };
    // Bits 23..16 choose the group and bits 7..0 the pad within it, 16 bytes apart: 0x080E0007
    // lies at 0x780 + 7 * 16 = 0x7F0. Groups can share a port, as 0x11 and 0x13 share 0x69, and
    // then start at different offsets.
    const Case cases[] = {
        {0x08050010, 0xE06D0800, "PchGpioPadToMmioAddress, GpioPad = 0x8050010, Pid = 0x6D, Offset = 0x800.\r\n"},
        {0x08110015, 0xE0690850, "PchGpioPadToMmioAddress, GpioPad = 0x8110015, Pid = 0x69, Offset = 0x850.\r\n"},
        {0x080E0007, 0xE06A07F0, "PchGpioPadToMmioAddress, GpioPad = 0x80E0007, Pid = 0x6A, Offset = 0x7F0.\r\n"},
        {0x08000000, 0xE06E0700, "PchGpioPadToMmioAddress, GpioPad = 0x8000000, Pid = 0x6E, Offset = 0x700.\r\n"},
        {0x08130000, 0xE0690920, "PchGpioPadToMmioAddress, GpioPad = 0x8130000, Pid = 0x69, Offset = 0x920.\r\n"},
        // Bits 31..24 and 15..8 are not part of the address.
        {0xFF05AB10, 0xE06D0800, "PchGpioPadToMmioAddress, GpioPad = 0xFF05AB10, Pid = 0x6D, Offset = 0x800.\r\n"},
    };
    for (const Case& c : cases) {
        SimClearTrace();
        EXPECT_EQ(hw::PchGpioPadToMmioAddress(c.pad), c.address) << std::hex << c.pad;
        EXPECT_EQ(Trace(), std::vector<std::string>{c.trace});
    }
}

TEST_F(PchGpio, ModeCodesFromTheConfigurationWord) {
    struct Case {
        uint32_t word;
        bool boardDrivesHigh;
        uint8_t mode;
    };
    // Bit 8 turns the output off and bit 9 turns the input off. Bit 0, the output level, matters
    // just for a plain output, so 0x0201 is output high while 0x0301 and 0x0300 give the same
    // code.
    const Case cases[] = {
        {0x0100, true, hw::kPchPadModeInput},  // reads 0x0102: the input level does not matter
        {0x0100, false, hw::kPchPadModeInput},
        {0x0201, false, hw::kPchPadModeOutputHigh},
        {0x0200, true, hw::kPchPadModeOutputLow},
        {0x0301, false, hw::kPchPadModeBothDisabled},
        {0x0300, false, hw::kPchPadModeBothDisabled},
        {0x0003, false, hw::kPchPadModeBothEnabled},
        {0x0000, false, hw::kPchPadModeBothEnabled},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SimPchPadDrive(kFanSenseAddress, c.boardDrivesHigh), 0);
        ASSERT_EQ(SimPchPadSetConfig(kFanSenseAddress, c.word), 0);
        EXPECT_EQ(hw::PchGpioGetPadMode(kFanSensePad), c.mode) << std::hex << c.word;
    }
}

TEST_F(PchGpio, OutputsDriveTheirLevelAndInputsSeeTheBoards) {
    ASSERT_EQ(SimPchPadDrive(kFanSenseAddress, 0), 0);  // the board's fan mode logic holds the line high otherwise
    ASSERT_EQ(SimPchPadSetConfig(kFanSenseAddress, 0x0100), 0);
    SimClearTrace();
    hw::PchGpioSetOutput(kFanSensePad, 1);
    EXPECT_EQ(Config(kFanSenseAddress), 0x0201u);
    EXPECT_EQ(SimPchPadLevel(kFanSenseAddress), 1);
    EXPECT_EQ(Trace().size(), 4u) << "the address is computed for every access";
    hw::PchGpioSetOutput(kFanSensePad, 0);
    EXPECT_EQ(Config(kFanSenseAddress), 0x0200u);
    EXPECT_EQ(SimPchPadLevel(kFanSenseAddress), 0);
    // 0x80 has bit 0 clear, so copying the argument straight into the level bit would leave 0x0200
    // here.
    hw::PchGpioSetOutput(kFanSensePad, 0x80);  // any nonzero level is high
    EXPECT_EQ(Config(kFanSenseAddress), 0x0201u);

    SimClearTrace();
    // Becoming an input swaps bits 8 and 9 but keeps the stored output level: 0x0201 turns into
    // 0x0101.
    hw::PchGpioSetInput(kFanSensePad);
    EXPECT_EQ(Config(kFanSenseAddress), 0x0101u);
    EXPECT_EQ(Trace().size(), 2u);
    EXPECT_EQ(SimPchPadLevel(kFanSenseAddress), 0) << "no longer driven by the pad";

    // An input sees what the board drives.
    EXPECT_FALSE(hw::PchGpioGetInputLevel(kFanSensePad));
    ASSERT_EQ(SimPchPadDrive(kFanSenseAddress, 1), 0);
    EXPECT_TRUE(hw::PchGpioGetInputLevel(kFanSensePad));
    EXPECT_EQ(Config(kFanSenseAddress), 0x0103u);

    // A neighbouring pad is left alone.
    EXPECT_EQ(Config(kFanSenseAddress + 16), 0x0100u);
}

TEST_F(PchGpio, PadsOutsideTheTableAreRefusedBeforeAnyAccess) {
    // Bits 31..24 are ignored, so the refusal rests on groups 0x14, 0xFF and 0x15, which lie past
    // 0x13. With no word to read, the mode is that of a zero word, whose clear bits 8 and 9 mean
    // both enabled.
    for (hw::PchGpioPad pad : {0x08140000u, 0x08FF0001u, 0x00150010u}) {
        SimClearTrace();
        SimResetCounters();
        EXPECT_EQ(hw::PchGpioPadToMmioAddress(pad), 0u);
        EXPECT_FALSE(hw::PchGpioGetInputLevel(pad));
        EXPECT_EQ(hw::PchGpioGetPadMode(pad), hw::kPchPadModeBothEnabled);
        hw::PchGpioSetInput(pad);
        hw::PchGpioSetOutput(pad, 1);
        EXPECT_EQ(Counter("map"), 0u) << std::hex << pad;
        EXPECT_TRUE(Trace().empty());
    }
}

TEST_F(PchGpio, AnUnreadablePadReadsAsZeroAndIsNotWrittenBack) {
    // This word shows a stray write from either setter: SetInput would turn it into 0x0101,
    // SetOutput with level 0 into 0x0200.
    ASSERT_EQ(SimPchPadSetConfig(kFanSenseAddress, 0x0201), 0);
    ASSERT_EQ(SimPchPadDrive(kFanSenseAddress, 1), 0);
    SimInjectMapFailure(kFanSenseAddress, 16);
    EXPECT_EQ(hw::PchGpioGetPadMode(kFanSensePad), hw::kPchPadModeBothEnabled);
    EXPECT_FALSE(hw::PchGpioGetInputLevel(kFanSensePad));
    hw::PchGpioSetInput(kFanSensePad);
    hw::PchGpioSetOutput(kFanSensePad, 0);
    SimClearMapFailures();
    EXPECT_EQ(Config(kFanSenseAddress), 0x0201u);
    EXPECT_EQ(hw::PchGpioGetPadMode(kFanSensePad), hw::kPchPadModeOutputHigh);
}

// One refused mapping, the next ones granted: the byte whose read failed is
// not written back (its write would go through), and a setter's other byte
// still changes. Every access maps the pad's page once: a byte's read, then
// its write, the direction byte before the level byte.
TEST_F(PchGpio, AReadRefusedOnceLeavesItsByteAndTheOtherByteStillChanges) {
    struct Case {
        const char* what;
        uint32_t before;
        bool output;          // PchGpioSetOutput(pad, 1), else PchGpioSetInput(pad)
        uint32_t refusedMap;  // the call's mapping that is refused, from 0
        uint32_t after;
        uint64_t maps;
    };
    const Case cases[] = {
        {"input: its one read refused", 0x0201, false, 0, 0x0201, 1},
        {"input: its write refused", 0x0201, false, 1, 0x0201, 2},
        {"output: the direction read refused, the level still set", 0x0100, true, 0, 0x0101, 3},
        {"output: the level read refused, the direction still set", 0x0100, true, 2, 0x0200, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SimPchPadDrive(kFanSenseAddress, 0), 0);
        ASSERT_EQ(SimPchPadSetConfig(kFanSenseAddress, c.before), 0);
        SimClearFaults();
        SimResetCounters();
        SimArmFault(FaultKind("map_failure"), c.refusedMap, 1);
        if (c.output)
            hw::PchGpioSetOutput(kFanSensePad, 1);
        else
            hw::PchGpioSetInput(kFanSensePad);
        EXPECT_EQ(SimFaultsInjected(FaultKind("map_failure")), 1u);
        SimClearFaults();
        EXPECT_EQ(Counter("map"), c.maps);
        EXPECT_EQ(Counter("map_failure"), 1u);
        EXPECT_EQ(Config(kFanSenseAddress), c.after);
        EXPECT_EQ(Config(kFanSenseAddress + 16), 0x0100u) << "the neighbouring pad";
    }
}

}  // namespace
