// The fan control items through the host's entry path: settings, drive
// modes, the low-speed switches with their mode pins, and the blocks that
// feed temperatures and route sources to the controllers.
#include "tests/items/fan/fan_board_fixture.h"

namespace fan_test {
namespace {

// The control items write QuorKelvoSetupData, which holds one 28-byte record per fan: the CPU item
// owns byte 0 of record 0 and the AUX3 item byte 0 of record 4.
constexpr ItemId kCpuFanControl = 0x04070010, kAux3FanControl = 0x04070030;
constexpr ItemId kCpuDriveMode = 0x04060018, kSysDriveMode = 0x04070078;
constexpr ItemId kCpuLowSpeed = 0x040D001D, kSysLowSpeed = 0x040D007D, kAux1LowSpeed = 0x040D006D,
                 kAux4LowSpeed = 0x040D004D;
constexpr ItemId kSoftwareTemperatures = 0x04060022, kMultiSource = 0x040D002B;
constexpr ItemId kGpuTemperature = 0x0406002C, kDramTemperature = 0x0406002D;

using FanItems = FanBoardTest;

// The cases share one stored byte and run in order. Zero comes last among the accepted values so
// that a refused value that was written anyway would show up as non-zero. 0x101 is there because
// its low byte is 1: a range check made after cutting the value to a byte would let it through.
TEST_F(FanItems, ControlSettingsTakeZeroToTwoAndRefuseTheRest) {
    struct Case {
        int32_t value;
        int32_t status;
        uint32_t stored;
    };
    const Case cases[] = {{1, STATUS_OK, 1}, {2, STATUS_OK, 2}, {0, STATUS_OK, 0}, {3, STATUS_FAILED, 0},
                          {-1, STATUS_FAILED, 0}, {0x101, STATUS_FAILED, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Set(kAux3FanControl, c.value, OP_STORE).status, c.status);
        // Record 4 starts at 4 * 28 = 112.
        EXPECT_EQ(Field("QuorKelvoSetupData", kSetupGuid, 4 * 28), c.stored) << "record 4 byte 0";
    }
    // OP_APPLY answers OK for a valid value but leaves the variable alone, so the CPU record's
    // byte must still read 0 and not 2.
    EXPECT_EQ(Set(kCpuFanControl, 2, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Field("QuorKelvoSetupData", kSetupGuid, 0), 0u) << "only OP_STORE writes";
}

// Setting 0 lets the detected byte decide, while 1 and 2 decide by themselves. Detected 1 gives
// CPU mode 0 and system mode 1; detected 0 gives 1 and 2. The system item's number is the CPU
// item's plus one for the same header state.
TEST_F(FanItems, DriveModeItemsReportTheirHeadersModeTheCpuOneCountingFromZero) {
    struct Case {
        uint32_t control, detect;
        int32_t cpu, sys;
    };
    // The two fixed settings are paired with the opposite detection result. With {2, 1}, following
    // the detection would give 0 and 1, so the expected 1 and 2 prove that the setting wins.
    const Case cases[] = {{0, 1, 0, 1}, {0, 0, 1, 2}, {2, 1, 1, 2}, {1, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.control << ", detected " << c.detect);
        // Both headers get the same state, so one row can check both items. The setup records are
        // 28 bytes apart, while the detection bytes are indexed directly by fan number.
        for (uint32_t record : {0u, 1u}) {
            SetField("QuorKelvoSetupData", kSetupGuid, 28 * record, c.control);
            SetField("QuorFanSetupFeatures", kSetupGuid, record, c.detect);  // fan numbers 0 and 1
        }
        const ItemStatus cpu = Get(kCpuDriveMode), sys = Get(kSysDriveMode);
        EXPECT_EQ(cpu.status, STATUS_OK);
        EXPECT_EQ(cpu.value, c.cpu);
        EXPECT_EQ(sys.status, STATUS_OK);
        EXPECT_EQ(sys.value, c.sys);
    }
    // Clearing first makes the item's own line the front entry; otherwise the lines left by the
    // calls in the loop would come before it.
    SimClearTrace();
    Get(kSysDriveMode);
    EXPECT_EQ(Trace().front(), AsTraced("Group04 Auto detect - GetItem 0x4070078.\n"));
}

// Setting 7 is none of the known values 0 to 2. The error path must leave the caller's value as it
// was and still give the lock back, or each later reading would time out.
TEST_F(FanItems, ADriveModeWithAnUnknownSettingFailsAfterReleasingTheLock) {
    SetField("QuorKelvoSetupData", kSetupGuid, 28, 7);
    const ItemStatus s = Get(kSysDriveMode);
    EXPECT_EQ(s.status, STATUS_FAILED);
    EXPECT_EQ(s.value, test_support::kUntouchedValue);
    EXPECT_EQ(SimGlobalLockWord(), 0u);
    // The lock is taken only after the word was checked for 0. A reading that cannot get it
    // answers STATUS_NO_ANSWER, which keeps a busy lock apart from a bad setting.
    HoldLockForever();
    EXPECT_EQ(Get(kCpuDriveMode).status, STATUS_NO_ANSWER);
}

// The block's first byte is the low-speed switch and the second the drive mode, 0 for DC and 1 for
// PWM. DC drives both pins low. PWM drives the first pin high and turns the second into an input,
// which then reads high.
TEST_F(FanItems, LowSpeedOffSetsTheDriveModePinsAndTheSensePadFollows) {
    struct Case {
        uint8_t mode;
        const char* traced;
        int pin1, pin2;   // levels after
        int pin2Driven;  // 1 output, 0 input
        int senseMode;   // what the item then reads
    };
    const Case cases[] = {{0, "DC Mode\n", 0, 0, 1, 0}, {1, "PWM MODE\n", 1, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traced);
        Build("k900b");
        // All ones make a cleared bit visible: 0xFF becomes 0xFD when only 0x02 is cleared, and a
        // write that hit other headers' bits would show too.
        SimSioConfigWrite(0x0D, 0xE1, 0xFF);
        Quiet();
        uint8_t block[2] = {0, c.mode};
        const ItemStatus s = SetBlock(kCpuLowSpeed, block, 2);
        EXPECT_EQ(s.status, STATUS_OK);
        EXPECT_EQ(s.dataSize, 18u);
        EXPECT_EQ(SimSioConfigRead(0x0D, 0xE1), 0xFD) << "the CPU header's bit 0x02 only";
        EXPECT_TRUE(Traced(c.traced));
        EXPECT_EQ(SimSioPinIsDriven(71), 1);
        EXPECT_EQ(SimSioPinLevel(71), c.pin1);
        EXPECT_EQ(SimSioPinIsDriven(3), c.pin2Driven);
        EXPECT_EQ(SimSioPinLevel(3), c.pin2);
        // The simulated header's mode is checked before the item reads it, so a wrong pin setting
        // can be told from a wrong reading.
        EXPECT_EQ(SimFanDriveMode(0), c.senseMode);
        const ItemStatus g = Get(kCpuLowSpeed);
        EXPECT_EQ(g.status, STATUS_OK);
        EXPECT_EQ(g.value, c.senseMode);
        char line[64];
        snprintf(line, sizeof line, "Mode %d (PWM=1, DC=0).\n", c.senseMode);
        EXPECT_TRUE(Traced(line));
    }
}

// Each switch drives its own header's pins, and its sense pad reports what they select.
TEST_F(FanItems, EverySwitchReadsTheModeItsPinsSelect) {
    struct Case {
        ItemId id;
        unsigned header;
        uint8_t pin1, pin2, lowSpeedBit;
    };
    const Case cases[] = {{kCpuLowSpeed, 0, 71, 3, 0x02},   {kSysLowSpeed, 1, 50, 52, 0x01},
                          {kAux1LowSpeed, 2, 26, 27, 0x08}, {0x040D005D, 3, 44, 45, 0x10},
                          {kAux4LowSpeed, 4, 35, 36, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // DC runs before PWM on the same board, so the PWM pass also proves that the second pin,
        // left as an output by the DC pass, is turned back into an input.
        for (uint8_t mode : {0, 1}) {
            SimSioConfigWrite(0x0D, 0xE1, 0xFF);
            uint8_t block[2] = {0, mode};
            EXPECT_EQ(SetBlock(c.id, block, 2).status, STATUS_OK);
            // For AUX1 this is 0xFF & ~0x08 = 0xF7. The register is refilled before each write, so
            // bits cleared for earlier headers do not hide a mistake.
            EXPECT_EQ(SimSioConfigRead(0x0D, 0xE1), 0xFF & ~c.lowSpeedBit);
            EXPECT_EQ(SimSioPinLevel(c.pin1), mode);
            EXPECT_EQ(SimSioPinIsDriven(c.pin2), mode == 0 ? 1 : 0);
            EXPECT_EQ(SimFanDriveMode(c.header), mode);
            const ItemStatus g = Get(c.id);
            EXPECT_EQ(g.status, STATUS_OK);
            EXPECT_EQ(g.value, mode);
        }
    }
    EXPECT_EQ(SimFanDriveMode(5), 1) << "the pump's pins were never touched";
}

// With the switch on, the drive mode byte is ignored: mode 0 would otherwise drive pins 71 and 3
// low.
TEST_F(FanItems, LowSpeedOnSetsTheHeadersBitAndTouchesNoPin) {
    uint8_t block[2] = {1, 0};
    // Register 0x2C is filled with ones so that a stray clear by the CPU switch would be seen.
    SimSioConfigWrite(0x0D, 0x2C, 0xFF);
    Quiet();
    EXPECT_EQ(SetBlock(kCpuLowSpeed, block, 2).status, STATUS_OK);
    EXPECT_EQ(SimSioConfigRead(0x0D, 0xE1), 0x02);
    EXPECT_EQ(SimSioPinIsDriven(71), 0);
    EXPECT_EQ(SimSioPinIsDriven(3), 0);
    EXPECT_EQ(SimSioConfigRead(0x0D, 0x2C), 0xFF) << "only the AUX1 switch clears it";
    EXPECT_EQ(SimFanDriveMode(0), 1);
    // On the AUX1 header either switch value clears bit 3 of 0x2C.
    for (uint8_t on : {1, 0}) {
        SimSioConfigWrite(0x0D, 0x2C, 0xFF);
        // Mode 7 is neither DC nor PWM. The call still answers OK and updates the low-speed bit,
        // but leaves the pins as they were.
        uint8_t aux1[2] = {on, 7};
        EXPECT_EQ(SetBlock(kAux1LowSpeed, aux1, 2).status, STATUS_OK);
        EXPECT_EQ(SimSioConfigRead(0x0D, 0x2C), 0xF7) << int{on};
        // The switch goes on and then off, so the bit is first set and then seen to be cleared
        // again.
        EXPECT_EQ(SimSioConfigRead(0x0D, 0xE1) & 0x08, on ? 0x08 : 0);
    }
    EXPECT_EQ(SimSioPinIsDriven(26), 0) << "an unknown drive mode touches no pin";
    // The low-speed bit halves the header's duty.
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_CPU, 20), 0);
    // At 20 degrees the CPU curve gives 60 %, and half of that is 30. The CPU header's bit was set
    // at the top of the test, so this also shows that the AUX1 writes in between kept it.
    EXPECT_EQ(SimFanDuty(0), 30);
}

TEST_F(FanItems, LowSpeedBlocksThatCannotBeReadFailBeforeTheLock) {
    uint8_t block[2] = {0, 1};
    struct Case {
        void* data;
        uint32_t dataSize;
    };
    // The item needs both bytes, so a null pointer and sizes 1 and 0 are refused even though the
    // block itself holds valid values.
    const Case cases[] = {{nullptr, 2}, {block, 1}, {block, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataSize);
        Quiet();
        const ItemStatus s = SetBlock(kSysLowSpeed, c.data, c.dataSize);
        EXPECT_EQ(s.status, STATUS_FAILED);
        EXPECT_EQ(ChipPortAccesses(), 0u);
        EXPECT_EQ(Counter("map"), 0u) << "no lock taken";
    }
    // A switch value other than 0 or 1 answers without touching the chip.
    uint8_t other[2] = {2, 1};
    Quiet();
    EXPECT_EQ(SetBlock(kAux4LowSpeed, other, 2).status, STATUS_OK);
    EXPECT_TRUE(DecodeChipWrites().empty());
}

// The block is a list of fan and temperature pairs, ended by 0xFFFFFFFF. For each pair the
// temperature goes into a register of bank 0x0C, and the fan's own bank is then pointed at that
// register by a source code.
TEST_F(FanItems, SoftwareTemperaturesAreWrittenAndTheControllersSwitchedToThem) {
    // The low five bits hold the source and the upper three belong to the controller. Starting
    // from 0xE1, the new code 0x0B must give 0xE0 | 0x0B = 0xEB.
    SimHwmWrite(0x02, 0x00, 0xE1);
    Quiet();
    EXPECT_EQ(SetWords(kSoftwareTemperatures, {0, 45, 5, 50, 0xFFFFFFFF}).status, STATUS_OK);
    const auto writes = DecodeChipWrites();
    ASSERT_FALSE(writes.empty());
    // Bit 0x10 of register 0x28 is cleared before anything else is written and set again at the
    // very end, so all temperature and source writes fall between these two.
    EXPECT_EQ(writes.front(), (ChipWrite{ChipWrite::Config, 0x07, 0x28, 0x00}));
    EXPECT_EQ(writes.back(), (ChipWrite{ChipWrite::Config, 0x07, 0x28, 0x10}));
    EXPECT_EQ(SimHwmRead(0x0C, 0x31), 45);
    EXPECT_EQ(SimHwmRead(0x02, 0x00), 0xEB) << "code 0x0B under the controller's own bits";
    EXPECT_EQ(SimHwmRead(0x0C, 0x39), 50);
    EXPECT_EQ(SimHwmRead(0x0A, 0x00) & 0x1F, 0x0B);
    // Bit 0 of 0x1F is the one that a block with several sources sets; it must be off for the
    // single software source to count alone.
    EXPECT_EQ(SimHwmRead(0x02, 0x1F) & 1, 0);
    EXPECT_EQ(SimFanDuty(0), 70) << "the CPU fan now follows the 45 degrees software gave it";
    EXPECT_TRUE(Traced("SW Call SetItem 0x04060022.\n"));
    EXPECT_TRUE(Traced("Fan 5 Bank = 0xA, Temperature = 50.\n"));

    EXPECT_EQ(SetWords(kSoftwareTemperatures, {4, 60, 0xFFFFFFFF}).status, STATUS_OK);
    EXPECT_EQ(SimHwmRead(0x0C, 0x3C), 60);
    // Fan 4 takes source code 0x1F, unlike fans 0 and 5 with 0x0B, so the code has to be looked up
    // per fan.
    EXPECT_EQ(SimHwmRead(0x0B, 0x00) & 0x1F, 0x1F);
}

// Only words before 0xFFFFFFFF are counted. An odd count fails before any port is touched, but a
// fan without a bank is found only when its pair is reached, so earlier pairs have already been
// written.
TEST_F(FanItems, SoftwareTemperatureBlocksWithAnOddCountOrABadRowFail) {
    Quiet();
    EXPECT_EQ(SetWords(kSoftwareTemperatures, {0, 45, 5}).status, STATUS_FAILED);
    EXPECT_TRUE(Traced("Error: Wrong input buffer size = 3.\n"));
    EXPECT_EQ(ChipPortAccesses(), 0u);

    Quiet();
    EXPECT_EQ(SetWords(kSoftwareTemperatures, {1, 33, 6, 50, 2, 41}).status, STATUS_FAILED);
    EXPECT_TRUE(Traced("Error: Wrong Fan 6 Bank = 0x0.\n"));
    EXPECT_EQ(SimHwmRead(0x0C, 0x2F), 33) << "the pair before stays applied";
    EXPECT_NE(SimHwmRead(0x0C, 0x35), 41) << "the pair after is not";
    // The failing path must set the enable bit again as well, or the part would stay in the state
    // meant only for the writes.
    EXPECT_EQ(SimSioConfigRead(0x07, 0x28) & 0x10, 0x10);

    Quiet();
    // The terminator comes first, so the count is 0, which is even; the two words behind it are
    // not looked at.
    EXPECT_EQ(SetWords(kSoftwareTemperatures, {0xFFFFFFFF, 1, 2}).status, STATUS_OK) << "no pairs";
    HoldLockForever();
    EXPECT_EQ(SetWords(kSoftwareTemperatures, {0, 45}).status, STATUS_NO_ANSWER);
}

// The count includes the fan number and stops at 0xFFFFFFFF or the end of the block. Three words
// mean two sources and four mean three; the rows with two and five words use the first source
// alone.
TEST_F(FanItems, MultiSourceBlocksChooseTheFormByTheirWordCount) {
    struct Case {
        std::vector<uint32_t> words;
        const char* traced;
        uint8_t bank, reg0, reg1d, reg1e, multi;
    };
    // In the first row, fan 1 selects bank 0x01, source 0x06030015 becomes code 0x10 and
    // 0x06030020 becomes 0x01; the unused third slot gets 0x1F and the multi bit is set. In the
    // last row the words 1, 2 and 3 are ignored.
    const Case cases[] = {
        {{1, 0x06030015, 0x06030020, 0xFFFFFFFF}, "FanId = 1, Source1 = 0x6030015, Source2 = 0x6030020.\n", 0x01,
         0x10, 0x01, 0x1F, 1},
        {{2, 0x06030012, 0x0406002D, 0x06030021}, "FanId = 2, Source1 = 0x6030012, Source2 = 0x406002D, Source3 = 0x6030021.\n",
         0x08, 0x1C, 0x0B, 0x03, 1},
        {{0, 0x06030021, 0xFFFFFFFF}, "FanId = 0, Source1 = 0x6030021.\n", 0x02, 0x03, 0x00, 0x00, 0},
        {{5, 0x06030020, 1, 2, 3, 0xFFFFFFFF}, "FanId = 5, Source1 = 0x6030020.\n", 0x0A, 0x01, 0x00, 0x00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traced);
        Build("k900b");
        // Zeroed slots let the single-source rows expect 0 in both, while the multi-source rows
        // must have replaced them.
        SimHwmWrite(c.bank, 0x1D, 0x00);
        SimHwmWrite(c.bank, 0x1E, 0x00);
        EXPECT_EQ(SetWords(kMultiSource, c.words).status, STATUS_OK);
        EXPECT_TRUE(Traced(c.traced));
        EXPECT_EQ(SimHwmRead(c.bank, 0x00) & 0x1F, c.reg0);
        EXPECT_EQ(SimHwmRead(c.bank, 0x1D) & 0x1F, c.reg1d);
        EXPECT_EQ(SimHwmRead(c.bank, 0x1E) & 0x1F, c.reg1e);
        EXPECT_EQ(SimHwmRead(c.bank, 0x1F) & 1, c.multi);
    }
}

TEST_F(FanItems, MultiSourceAnswersFailedForWhatItRefuses) {
    Quiet();
    EXPECT_EQ(SetWords(kMultiSource, {1, 0xFFFFFFFF}).status, STATUS_OK) << "one word: nothing to do";
    EXPECT_TRUE(Traced("bSourceCnt = 00000001.\n"));
    EXPECT_EQ(ChipPortAccesses(), 0u);
    // Fan numbers run from 0 to 5, so 6 is the first one refused.
    EXPECT_EQ(SetWords(kMultiSource, {6, 0x06030012}).status, STATUS_FAILED) << "row past the table";
    EXPECT_EQ(SetWords(kMultiSource, {0, 0x11111111}).status, STATUS_FAILED) << "unknown single source";
    EXPECT_EQ(ChipPortAccesses(), 0u);
    HoldLockForever();
    Quiet();
    // Unlike the software temperatures, which answer STATUS_NO_ANSWER here, this item reports a
    // refused lock as STATUS_FAILED, after 1000 attempts.
    EXPECT_EQ(SetWords(kMultiSource, {0, 0x06030012}).status, STATUS_FAILED) << "lock refused";
    EXPECT_EQ(Counter("sleep"), 1000u);
    EXPECT_EQ(ChipPortAccesses(), 0u);
}

// Until the host has set a value, reading fails and leaves the caller's value untouched. Going
// through both items in turn also shows that they are kept apart: the second is still unset after
// the first was given 57.
TEST_F(FanItems, ExternalTemperaturesAreKeptForTheHost) {
    for (ItemId id : {kGpuTemperature, kDramTemperature}) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        const ItemStatus before = Get(id);
        EXPECT_EQ(before.status, STATUS_FAILED);
        EXPECT_EQ(before.value, test_support::kUntouchedValue);
        Quiet();
        EXPECT_EQ(Set(id, 57).status, STATUS_OK);
        EXPECT_TRUE(DecodeChipWrites().empty()) << "nothing reaches the hardware";
        EXPECT_EQ(Get(id).value, 57);
        EXPECT_EQ(Get(id).status, STATUS_OK);
    }
    HoldLockForever();
    EXPECT_EQ(Set(kGpuTemperature, 61).status, STATUS_NO_ANSWER);
    // Set stores the value before it tries the lock, so 61 replaces 57 although the call itself
    // reports no answer.
    EXPECT_EQ(Get(kGpuTemperature).value, 61) << "the value is kept even without the lock";
}

TEST_F(FanItems, TheTableOffersItsItemsInOrder) {
    const ItemId expected[] = {0x040600A0, 0x04070010, 0x04070070, 0x04070060, 0x04070050, 0x04070030,
                               0x04070040, 0x04060018, 0x04070078, 0x04070068, 0x04070058, 0x04070038,
                               0x04070048, 0x040D001D, 0x040D007D, 0x040D006D, 0x040D005D, 0x040D004D,
                               0x04060022, 0x040D002B, 0x0406002C, 0x0406002D};
    const ItemChain chain = FanControlChain();
    // The sizes must match before the loop, which indexes the chain by the expected list.
    ASSERT_EQ(chain.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(chain[i].descriptor.id, expected[i]) << i;
        EXPECT_EQ(chain[i].offer, Offer::Offered) << i;
        // Entry 0 is the hidden header, 1 to 6 are the control settings with no flags, and
        // everything from 7 on carries ITEM_FLAG_BIT27. Moving an item across these borders breaks
        // this check.
        EXPECT_EQ(Info(expected[i]).flags, i == 0 ? ITEM_FLAG_HIDDEN : i < 7 ? 0u : ITEM_FLAG_BIT27) << i;
    }
    EXPECT_EQ(Info(0x040600A0).defaultValue, 0x18);
}

}  // namespace
}  // namespace fan_test
