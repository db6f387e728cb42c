// The fan controller procedures: drive mode from the setup variables, and
// routing temperatures to a controller, checked on the chip's registers and
// on the order of its writes.
#include <algorithm>

#include "items/fan/fan_channels.h"
#include "tests/items/fan/fan_board_fixture.h"

namespace fan_test {
namespace {

using FanChannels = FanBoardTest;

// Writes are compared as whole bytes, so a match also needs the other bits of register 0x28 to be
// 0: clearing is 0x00, setting is 0x10.
constexpr ChipWrite UpdateBit(bool on) { return {ChipWrite::Config, 0x07, 0x28, static_cast<uint8_t>(on ? 0x10 : 0)}; }

// Every monitor write happens between clearing and setting the update bit.
void ExpectBracketedByTheUpdateBit(const std::vector<ChipWrite>& writes) {
    // Calling front() or back() on an empty vector is undefined, so a short list stops here. The
    // assertion leaves only this helper; the calling test carries on with its own checks.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front(), UpdateBit(false));
    EXPECT_EQ(writes.back(), UpdateBit(true));
    // For a call with six monitor writes the list holds eight entries and i runs from 1 to 6.
    // Device and bank selections are not entries, since DecodeChipWrites folds them into `where`.
    for (size_t i = 1; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i].space, ChipWrite::Monitor) << i;
}

// Log order and repeats are kept, so comparing the result with a literal list checks the sequence
// as well as the values.
std::vector<ChipWrite> MonitorWrites(const std::vector<ChipWrite>& writes, uint8_t bank) {
    std::vector<ChipWrite> out;
    for (const ChipWrite& w : writes)
        if (w.space == ChipWrite::Monitor && w.where == bank) out.push_back(w);
    return out;
}

TEST_F(FanChannels, OneSourceReplacesTheCodeAndLeavesSeveralSourcesOff) {
    SimHwmWrite(0x02, 0x1F, 0x01);
    // The old code is 0x03 under the upper bits 0xA0. The CPU's code 0x1C replaces only the low
    // five bits: 0xA0 | 0x1C = 0xBC.
    SimHwmWrite(0x02, 0x00, 0xA3);
    Quiet();
    EXPECT_EQ(SetFanTempSources(kTempSourceCpu, 0, 0, 0, 0), FanSourceResult::Applied);
    const auto writes = DecodeChipWrites();
    ExpectBracketedByTheUpdateBit(writes);
    EXPECT_EQ(MonitorWrites(writes, 0x02),
              (std::vector<ChipWrite>{{ChipWrite::Monitor, 0x02, 0x1F, 0x00}, {ChipWrite::Monitor, 0x02, 0x00, 0xBC}}))
        << "bit 0 of 0x1F cleared, the code under the controller's own bits, 0x1F not set again";
    EXPECT_EQ(SimSioConfigRead(0x07, 0x28) & 0x10, 0x10);
}

TEST_F(FanChannels, SeveralSourcesWriteTheirCodesWithDefaultsForEmptyOnes) {
    struct Case {
        uint32_t row, s1, s2, s3;
        uint8_t bank, code1, code2, code3;
    };
    // The bank does not follow from the row number by a formula, and the default code belongs to
    // the row: 0x1F for rows 1 and 3, 0x0A for row 4. On row 4 the GPU's own code is 0x1F, so
    // there a real source and the default stay distinguishable.
    const Case cases[] = {
        {1, kTempSourceCpuPackage, kTempSourceMotherboard, 0, 0x01, 0x10, 0x01, 0x1F},
        {4, kTempSourceGpu, kTempSourceVrm, 0, 0x0B, 0x1F, 0x03, 0x0A},
        {2, kTempSourceCpu, kTempSourceDram, kTempSourceVrm, 0x08, 0x1C, 0x0B, 0x03},
        // An unknown source takes the default before the first write.
        {3, 0x12345678, kTempSourceCpu, 0x0406FFFF, 0x09, 0x1F, 0x1C, 0x1F},
        {4, 0x12345678, 0x12345678, 0, 0x0B, 0x0A, 0x0A, 0x0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        Build("k900b");
        SimHwmWrite(c.bank, 0x00, 0xA5);
        // 0x40 has its low five bits clear and 0xFF has them set, so the two seeds show that old
        // code bits go and the upper three stay.
        SimHwmWrite(c.bank, 0x1D, 0x40);
        SimHwmWrite(c.bank, 0x1E, 0xFF);
        Quiet();
        EXPECT_EQ(SetFanTempSources(kSingleSourceNone, c.row, c.s1, c.s2, c.s3), FanSourceResult::Applied);
        const auto writes = DecodeChipWrites();
        ExpectBracketedByTheUpdateBit(writes);
        // Row 1 gives 0xB0 twice, then 0x41 and 0xFF. Bit 0 of 0x1F goes off before the first code
        // and on after the last.
        const std::vector<ChipWrite> expected = {
            {ChipWrite::Monitor, c.bank, 0x1F, 0x00},
            {ChipWrite::Monitor, c.bank, 0x00, static_cast<uint8_t>(0xA0 | c.code1)},
            {ChipWrite::Monitor, c.bank, 0x00, static_cast<uint8_t>(0xA0 | c.code1)},
            {ChipWrite::Monitor, c.bank, 0x1D, static_cast<uint8_t>(0x40 | c.code2)},
            {ChipWrite::Monitor, c.bank, 0x1E, static_cast<uint8_t>(0xE0 | c.code3)},
            {ChipWrite::Monitor, c.bank, 0x1F, 0x01},
        };
        EXPECT_EQ(MonitorWrites(writes, c.bank), expected);
    }
}

TEST_F(FanChannels, RefusedRowsSourcesAndLocksTouchNothing) {
    struct Case {
        const char* what;
        uint32_t single, row;
        FanSourceResult result;
        uint64_t sleeps;
    };
    const Case cases[] = {
        {"row past the table", kTempSourceCpu, 6, FanSourceResult::RowRefused, 0},
        {"row past the table, several sources", kSingleSourceNone, 255, FanSourceResult::RowRefused, 0},
        {"unknown single source", 0x06030099, 0, FanSourceResult::SourceRefused, 0},
        {"lock held by the firmware", kTempSourceCpu, 0, FanSourceResult::LockRefused, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build("k900b");
        if (c.result == FanSourceResult::LockRefused) HoldLockForever();
        Quiet();
        EXPECT_EQ(SetFanTempSources(c.single, c.row, kTempSourceCpu, kTempSourceVrm, 0), c.result);
        // Reads count here too, so a refused call may not even look at the chip.
        EXPECT_EQ(ChipPortAccesses(), 0u);
        // A held lock costs one sleep per failed attempt, the last included.
        EXPECT_EQ(Counter("sleep"), c.sleeps) << "1000 attempts in this procedure";
    }
}

// The controller acts on what it was pointed at: the fan follows the hottest source.
TEST_F(FanChannels, ARoutedSourceDrivesItsController) {
    // Three different temperatures give three different duties, so each duty tells which source is
    // in charge.
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_MOTHERBOARD, 20), 0);
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_VRM, 70), 0);
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_CPU, 45), 0);
    EXPECT_EQ(SimFanDuty(1), 60) << "chassis fan 1 follows the motherboard sensor at power-on";
    ASSERT_EQ(SetFanTempSources(kTempSourceVrm, 1, 0, 0, 0), FanSourceResult::Applied);
    EXPECT_EQ(SimFanDuty(1), 100);
    ASSERT_EQ(SetFanTempSources(kSingleSourceNone, 1, kTempSourceMotherboard, kTempSourceCpu, 0),
              FanSourceResult::Applied);
    // The VRM is still at 70 degrees, so a leftover route to it would keep the duty at 100. The
    // CPU's 45 degrees gives 70.
    EXPECT_EQ(SimFanDuty(1), 70);
}

TEST_F(FanChannels, DriveModeComesFromTheControlSettingThenTheDetectedMode) {
    struct Case {
        uint32_t control, detect;
        bool known;
        uint8_t mode;
    };
    // Control 1 or 2 is the mode itself. Control 0 defers to detection, where 1 gives mode 1 and
    // the other values tried give 2.
    const Case cases[] = {{0, 1, true, 1}, {0, 0, true, 2}, {0, 2, true, 2}, {1, 0, true, 1}, {1, 2, true, 1},
                          {2, 1, true, 2}, {2, 0, true, 2}, {3, 1, false, 0}, {0xFF, 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control << ", detected " << c.detect);
        SetField("QuorKelvoSetupData", kSetupGuid, 28 * 2, c.control);
        SetField("QuorFanSetupFeatures", kSetupGuid, 3, c.detect);
        // 0x77 is neither mode, so an unwanted store would show.
        uint8_t mode = 0x77;
        SimClearTrace();
        EXPECT_EQ(GetFanModeFromNVRAM(3, 1, 28 * 2, 1, &mode), c.known);
        EXPECT_EQ(mode, c.known ? c.mode : 0x77) << "an unknown setting leaves the mode alone";
        char line[80];
        snprintf(line, sizeof line, "Group04 GetFanModeFromNVRAM DetectMode = %X, Control = %X\n", c.detect, c.control);
        // Exactly one line is expected, even when the setting is refused.
        EXPECT_EQ(Trace(), std::vector<std::string>{AsTraced(line)});
    }
    uint8_t mode = 0;
    Quiet();
    EXPECT_TRUE(GetFanModeFromNVRAM(0, 0, 0, 0, &mode));
    EXPECT_EQ(mode, 2) << "nothing read: control 0, detected 0";
    EXPECT_EQ(Counter("smi"), 0u);
}

}  // namespace
}  // namespace fan_test
