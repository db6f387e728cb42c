// The VRM settings items against the simulated regulator controller and
// input-rail regulator: what each index programs, what is read back, what is
// refused, and what a failed bus or a busy lock leaves behind.
#include <climits>

#include "vrm_fixture.h"

namespace vrm_test {
namespace {

using Vrm = VrmItems;

// The transaction counts show how an option is stored. The CPU load-line and CPU frequency write a
// pair of registers (2), the graphics current and the input-rail load-line read and rewrite one
// register (2), and the rest write one register outright (1).
TEST_F(Vrm, EachIndexProgramsTheLoopSettingItStandsFor) {
    struct Case {
        ItemId id;
        int32_t index;
        uint32_t setting;
        int32_t value;
        uint64_t transactions;
    };
    for (const Case c : {
             Case{kCpuLoadLine, 0, SIM_VRM_CPU_LOADLINE_UOHM, 1400, 2},
             Case{kCpuLoadLine, 2, SIM_VRM_CPU_LOADLINE_UOHM, 900, 2},
             Case{kCpuLoadLine, 7, SIM_VRM_CPU_LOADLINE_UOHM, 0, 2},  // beyond the labels, still a code
             Case{kCpuCurrent, 0, SIM_VRM_CPU_CURRENT_PERCENT, 100, 1},
             Case{kCpuCurrent, 4, SIM_VRM_CPU_CURRENT_PERCENT, 140, 1},
             Case{kGraphicsLoadLine, 3, SIM_VRM_GRAPHICS_LOADLINE_UOHM, 800, 1},
             Case{kGraphicsLoadLine, 6, SIM_VRM_GRAPHICS_LOADLINE_UOHM, 200, 1},
             Case{kGraphicsCurrent, 2, SIM_VRM_GRAPHICS_CURRENT_PERCENT, 120, 2},
             Case{kGraphicsCurrent, 4, SIM_VRM_GRAPHICS_CURRENT_PERCENT, 140, 2},
             Case{kInputLoadLine, 1, SIM_VRM_INPUT_LOADLINE_UOHM, 100, 2},
             Case{kInputLoadLine, 2, SIM_VRM_INPUT_LOADLINE_UOHM, 0, 2},
             Case{kCpuFixedFrequency, 0, SIM_VRM_CPU_SWITCHING_KHZ, 250, 2},
             Case{kCpuFixedFrequency, 4, SIM_VRM_CPU_SWITCHING_KHZ, 450, 2},
             Case{kCpuFixedFrequency, 5, SIM_VRM_CPU_SWITCHING_KHZ, 500, 2},
             Case{kGraphicsFixedFrequency, 0, SIM_VRM_GRAPHICS_SWITCHING_KHZ, 250, 1},
             Case{kGraphicsFixedFrequency, 5, SIM_VRM_GRAPHICS_SWITCHING_KHZ, 500, 1},
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " index " << c.index);
        SimResetCounters();
        EXPECT_EQ(Set(c.id, c.index, 0).status, STATUS_OK) << "acts whatever the operation bits";
        // Read before Get, whose own register reads would add to the count.
        EXPECT_EQ(Transactions(), c.transactions);
        EXPECT_EQ(Setting(c.setting), c.value);
        const ItemStatus g = Get(c.id);
        EXPECT_EQ(g.status, STATUS_OK);
        EXPECT_EQ(g.value, c.index);
    }
    // The last graphics current case wrote index 4 by read-modify-write, so the low nibble 0x5
    // that was there before must survive it.
    EXPECT_EQ(Reg(kVr, 0x37) & 0x0F, 0x5u) << "the graphics current code keeps the register's low bits";
    // The last input-rail case wrote index 2, whose code is 0, so what remains is the 0x10 above
    // the field.
    EXPECT_EQ(Reg(kInputRail, 0x1B), 0x0010u) << "the input-rail load-line keeps the bits above its field";
}

// Get turns register contents back into an index. The CPU pair 0x99, 0x99 is index 2, while 0x99,
// 0x88 is no option because both registers must agree, so the item falls back on the last index
// set. The graphics current ignores the low nibble, so 0x9C is index 3.
TEST_F(Vrm, GetItemMatchesTheRegistersAndOtherwiseAnswersTheLastIndex) {
    struct Case {
        ItemId id;
        uint8_t address;
        uint8_t reg0, value0;
        uint8_t reg1, value1;  // reg1 0: one register
        int32_t answer;        // -1: the item's last index
    };
    for (const Case c : {Case{kCpuLoadLine, kVr, 0x0D, 0x99, 0x0E, 0x99, 2},
                         Case{kCpuLoadLine, kVr, 0x0D, 0x99, 0x0E, 0x88, -1},
                         Case{kCpuLoadLine, kVr, 0x0D, 0x00, 0x0E, 0x00, 7},
                         Case{kCpuCurrent, kVr, 0x19, 0x35, 0, 0, -1},
                         Case{kGraphicsCurrent, kVr, 0x37, 0x9C, 0, 0, 3},
                         Case{kInputLoadLine, kInputRail, 0x1B, 0xF1, 0, 0, 1},
                         Case{kCpuFixedFrequency, kVr, 0x0B, 0xBB, 0x0C, 0xBB, 5},
                         Case{kCpuFixedFrequency, kVr, 0x0B, 0xBB, 0x0C, 0x99, -1},
                         Case{kGraphicsFixedFrequency, kVr, 0x2D, 0x77, 0, 0, 5}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << int(c.value0));
        // Makes 1 the last index, which is what an answer of -1 stands for below. It has to come
        // before the pokes, since Set writes the same registers.
        ASSERT_EQ(Set(c.id, 1, 0).status, STATUS_OK);
        Poke(c.address, c.reg0, c.value0);
        if (c.reg1 != 0) Poke(c.address, c.reg1, c.value1);
        const ItemStatus g = Get(c.id);
        EXPECT_EQ(g.status, STATUS_OK);
        EXPECT_EQ(g.value, c.answer < 0 ? 1 : c.answer);
    }
}

// The range check comes before the lock and the bus. The accepted sets differ: the load-lines take
// 0 to 7, one more than the CPU load-line has labels, and the phase item refuses 2 and 4 but
// accepts 3. The value 0x100 would pass as index 0 if it were cut to a byte before the check.
TEST_F(Vrm, IndexesOutsideEachItemsSetAreRefusedWithoutTouchingTheBusOrTheLock) {
    struct Case {
        ItemId id;
        int32_t index;
    };
    for (const Case c : {Case{kCpuLoadLine, 8}, Case{kCpuLoadLine, -1}, Case{kCpuLoadLine, INT_MIN},
                         Case{kGraphicsLoadLine, 8}, Case{kCpuCurrent, 5}, Case{kGraphicsCurrent, -1},
                         Case{kInputLoadLine, 3}, Case{kInputLoadLine, INT_MAX}, Case{kCpuDuty, 2},
                         Case{kCpuDuty, -1}, Case{kCpuPhase, 2}, Case{kCpuPhase, 4}, Case{kCpuPhase, -1},
                         Case{kCpuFixedFrequency, 6}, Case{kCpuFixedFrequency, -1},
                         Case{kGraphicsFixedFrequency, INT_MIN}, Case{kCpuLoadLine, 0x100}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " index " << c.index);
        SimResetCounters();
        EXPECT_EQ(Set(c.id, c.index).status, STATUS_FAILED);
        EXPECT_EQ(Transactions(), 0u);
        EXPECT_EQ(Counter("map"), 0u) << "no lock attempt";
    }
    // The refused index did not become the item's answer.
    Poke(kVr, 0x0D, 0x12);
    // 0x12 is no load-line code, so Get falls back on the remembered index. That is still the
    // starting 0, not 8, -1 or 0x100.
    EXPECT_EQ(Get(kCpuLoadLine).value, 0);
}

// Each nibble of these registers keeps its top bit and takes a three-bit code in the bits below.
// Index 1 puts 4 in both nibbles, so 0x80 becomes 0xC4 and 0xFF becomes 0xCC. Index 0 puts 3 and 3
// in the first register and 5 and 3 in the others, so 0x00 becomes 0x33 and 0x53.
TEST_F(Vrm, DutyRowsGoIntoTheLowFieldsOfTheirRegisters) {
    struct Case {
        int32_t index;
        uint8_t before;
        uint8_t after[4];  // 0x0F .. 0x12
    };
    for (const Case c : {Case{0, 0xFF, {0xBB, 0xDB, 0xDB, 0xDB}}, Case{1, 0xFF, {0xCC, 0xCC, 0xCC, 0xCC}},
                         Case{0, 0x00, {0x33, 0x53, 0x53, 0x53}}, Case{1, 0x80, {0xC4, 0xC4, 0xC4, 0xC4}}}) {
        SCOPED_TRACE(c.index);
        // Refilled for each case, because the kept bits would otherwise come from the case before.
        for (uint8_t reg = 0x0F; reg <= 0x12; ++reg) Poke(kVr, reg, c.before);
        SimResetCounters();
        EXPECT_EQ(Set(kCpuDuty, c.index).status, STATUS_OK);
        EXPECT_EQ(Transactions(), 10u) << "five read-modify-writes";
        for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(Reg(kVr, static_cast<uint8_t>(0x0F + i)), c.after[i]) << i;
        const ItemStatus g = Get(kCpuDuty);
        EXPECT_EQ(g.status, STATUS_OK);
        EXPECT_EQ(g.value, c.index);
    }
}

// Registers 0x1D, 0x1E and 0x05 are merged and the other seven overwritten, which gives 3 * 2 + 7
// = 13 transactions. Over 0xFF, index 0 clears bit 5 of 0x1D (0xDF) and bit 4 of 0x1E (0xEF),
// where index 1 sets them. Both indexes clear bits 4 to 6 of 0x05, leaving 0x8F.
TEST_F(Vrm, PhaseRowsConfigureThePhasesAndTheSwitchingFrequency) {
    const uint8_t regs[] = {0x1D, 0x1E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0B, 0x0C};
    struct Case {
        int32_t index;
        uint8_t before;
        uint8_t after[10];
    };
    for (const Case c : {Case{1, 0x00, {0x20, 0x10, 0x33, 0x33, 0x19, 0, 0, 0, 0x44, 0x44}},
                         Case{0, 0xFF, {0xDF, 0xEF, 0, 0, 0, 0, 0x8F, 0, 0x44, 0x44}},
                         Case{1, 0xFF, {0xFF, 0xFF, 0x33, 0x33, 0x19, 0, 0x8F, 0, 0x44, 0x44}}}) {
        SCOPED_TRACE(testing::Message() << c.index << " over " << int(c.before));
        for (uint8_t reg : regs) Poke(kVr, reg, c.before);
        SimResetCounters();
        EXPECT_EQ(Set(kCpuPhase, c.index).status, STATUS_OK);
        EXPECT_EQ(Transactions(), 13u) << "three read-modify-writes, seven writes";
        for (size_t i = 0; i < std::size(regs); ++i) EXPECT_EQ(Reg(kVr, regs[i]), c.after[i]) << int(regs[i]);
        // Both rows write 0x44 to 0x0B and 0x0C, the pair that the CPU fixed-frequency item also
        // uses, so setting a phase row replaces a frequency chosen there.
        EXPECT_EQ(Setting(SIM_VRM_CPU_SWITCHING_KHZ), 300);
    }
    // Index 3 is kept without a regulator access; the answer follows it.
    Poke(kVr, 0x01, 0x5A);
    // 0x5A is a marker that neither phase row writes, so finding it intact below shows that index
    // 3 left the register alone.
    SimResetCounters();
    EXPECT_EQ(Set(kCpuPhase, 3).status, STATUS_OK);
    EXPECT_EQ(Transactions(), 0u);
    EXPECT_EQ(Counter("map"), 0u);
    EXPECT_EQ(Reg(kVr, 0x01), 0x5Au);
    EXPECT_EQ(Get(kCpuPhase).value, 3);
}

// These switches have no range check: 7 is stored and returned like 0 and 1. Neither Set nor Get
// needs the lock, the bus or an SMI.
TEST_F(Vrm, SwitchingFrequencySwitchesOnlyRememberTheirValue) {
    for (ItemId id : {kCpuSwitching, kGraphicsSwitching}) {
        for (int32_t v : {1, 0, 7}) {
            SimResetCounters();
            EXPECT_EQ(Set(id, v).status, STATUS_OK);
            EXPECT_EQ(Transactions() + Counter("map") + Counter("smi"), 0u);
            const ItemStatus g = Get(id);
            EXPECT_EQ(g.status, STATUS_OK);
            EXPECT_EQ(g.value, v);
            EXPECT_EQ(Transactions(), 0u);
        }
    }
}

TEST_F(Vrm, StartingIndexesComeFromTheBiosFieldsAndTheDefaultFrequency) {
    struct Field {
        uint32_t offset;
        uint32_t stored;
    };
    // The fields must be written inside Build, after the board is selected and before the items
    // are constructed, because the constructors take their starting indexes from them.
    Build("k900b", [] {
        for (const Field f : {Field{0x566, 3}, Field{0x567, 0}, Field{0x56E, 1}, Field{0x56F, 2}, Field{0x569, 1},
                              Field{0x582, 1}})
            ASSERT_EQ(SimWriteVariableField(kOcmr, kOcmrGuid, f.offset, 1, f.stored), 0);
    });
    // Codes no option produces, so that the answers are the starting indexes.
    Poke(kVr, 0x0D, 0x12);
    Poke(kVr, 0x19, 0x11);
    Poke(kInputRail, 0x1B, 0x000F);
    Poke(kVr, 0x0B, 0x12);
    Poke(kVr, 0x2D, 0x12);
    struct Case {
        ItemId id;
        int32_t start;
    };
    for (const Case c : {Case{kCpuLoadLine, 2}, Case{kCpuCurrent, 0}, Case{kCpuDuty, 1}, Case{kCpuPhase, 1},
                         Case{kCpuSwitching, 1}, Case{kInputLoadLine, 0}, Case{kCpuFixedFrequency, 1},
                         Case{kGraphicsFixedFrequency, 1}}) {
        EXPECT_EQ(Get(c.id).value, c.start) << std::hex << c.id;
    }
    // The range starts at 25 in steps of 5, so the default 30 becomes starting index (30 - 25) / 5
    // = 1, which is 300 kHz.
    EXPECT_EQ(Info(kCpuFixedFrequency).defaultValue, 30) << "the default stays in the range's unit";
    SimResetCounters();
    // Set uses its default operation here, OP_STORE | OP_APPLY, so even a request to store raises
    // no SMI.
    Set(kCpuLoadLine, 4);
    Set(kCpuFixedFrequency, 2);
    EXPECT_EQ(Counter("smi"), 0u) << "the BIOS fields are never written";
}

// A failed operation must leave both the register and the remembered index as they were. The two
// sets at the start give known last indexes, 1 for each item, to fall back on.
TEST_F(Vrm, AFailedReadAnswersFailedAndAFailedReadModifyWriteWritesNothing) {
    ASSERT_EQ(Set(kGraphicsCurrent, 1).status, STATUS_OK);
    ASSERT_EQ(Set(kCpuLoadLine, 1).status, STATUS_OK);
    // 0x95 is the code of index 3 with 5 in the low nibble, so an untouched register reads back as
    // 3 rather than the 1 set before or the 4 that is refused.
    Poke(kVr, 0x37, 0x95);
    SimArmFault(FaultKind("smbus_read_nack"), 0, 1);
    SimResetCounters();
    ItemStatus s = Set(kGraphicsCurrent, 4);
    EXPECT_EQ(s.status, STATUS_FAILED);
    EXPECT_EQ(Transactions(), 1u) << "no write after the failed read";
    EXPECT_EQ(Reg(kVr, 0x37), 0x95u);
    SimClearFaults();
    EXPECT_EQ(Get(kGraphicsCurrent).value, 3) << "the regulator's code, unchanged";
    Poke(kVr, 0x37, 0x15);
    // 0x15 matches no option, which brings out the remembered index: 1, and not the 4 whose read
    // failed.
    EXPECT_EQ(Get(kGraphicsCurrent).value, 1) << "the last index set stays the one that succeeded";

    // One read is let through and the next fails, so 0x0D is read and 0x0E is not. Half a pair is
    // no answer, but value still carries the last index.
    SimArmFault(FaultKind("smbus_read_nack"), 1, 1);  // the second register of the pair
    const ItemStatus g = Get(kCpuLoadLine);
    EXPECT_EQ(g.status, STATUS_FAILED);
    EXPECT_EQ(g.value, 1);
    SimClearFaults();
}

TEST_F(Vrm, AFailedWriteStopsTheSequenceAndKeepsTheLastIndex) {
    ASSERT_EQ(Set(kCpuLoadLine, 1).status, STATUS_OK);
    SimArmFault(FaultKind("smbus_nack"), 0, 1);
    SimResetCounters();
    EXPECT_EQ(Set(kCpuLoadLine, 5).status, STATUS_FAILED);
    EXPECT_EQ(Transactions(), 1u) << "the second register is not written";
    // 0xCC is the code of index 1, left in 0x0E by the set that succeeded.
    EXPECT_EQ(Reg(kVr, 0x0E), 0xCCu);
    SimClearFaults();
    Poke(kVr, 0x0D, 0x12);
    // With 0x0D spoiled the pair matches no option, so the answer is the remembered index, which
    // must not have moved to 5.
    EXPECT_EQ(Get(kCpuLoadLine).value, 1);

    for (uint8_t reg = 0x0F; reg <= 0x12; ++reg) Poke(kVr, reg, 0);
    // Three transactions pass: the read and write of 0x0F and the read of the next register. That
    // is why 0x0F already holds 0x44, codes 4 and 4 over zero, while 0x11 is still 0. Nothing is
    // rolled back.
    SimArmFault(FaultKind("smbus_nack"), 3, 1);  // the second register's write
    EXPECT_EQ(Set(kCpuDuty, 1).status, STATUS_FAILED);
    EXPECT_EQ(Reg(kVr, 0x0F), 0x44u);
    EXPECT_EQ(Reg(kVr, 0x11), 0u) << "nothing after the failure";
    SimClearFaults();
    // The half-written registers match neither duty row, so the remembered index answers.
    EXPECT_EQ(Get(kCpuDuty).value, 0) << "the index it started from";

    SimArmFault(FaultKind("smbus_nack"), 0, 1);
    EXPECT_EQ(Set(kGraphicsFixedFrequency, 4).status, STATUS_FAILED);
    SimClearFaults();
    // Index 4 would have given 450 kHz, so 250 is what the board had before the failed write.
    EXPECT_EQ(Setting(SIM_VRM_GRAPHICS_SWITCHING_KHZ), 250);
}

// A lock that can't be had gives STATUS_NO_ANSWER, apart from the STATUS_FAILED of a bad index or
// a bus error. The items are first given last indexes 3 and 2, which differ from the 1 tried
// later, so a change would show.
TEST_F(Vrm, WithoutTheGlobalLockNothingReachesTheBusAndTheHostSeesNoAnswer) {
    ASSERT_EQ(Set(kCpuLoadLine, 3).status, STATUS_OK);
    ASSERT_EQ(Set(kCpuFixedFrequency, 2).status, STATUS_OK);
    SimSetGlobalLockWord(0x2);  // the firmware holds it
    SimResetCounters();
    const uint64_t start = SimVirtualTimeUs();
    for (ItemId id : {kCpuLoadLine, kCpuFixedFrequency, kCpuDuty}) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        const ItemStatus g = Get(id);
        EXPECT_EQ(g.status, STATUS_NO_ANSWER);
        // Index 1 is valid for all three items, so the range check lets it pass and the lock is
        // what stops it.
        EXPECT_EQ(Set(id, 1).status, STATUS_NO_ANSWER);
    }
    EXPECT_EQ(Transactions(), 0u);
    // Three items with one Get and one Set each make 6 calls, and 3000 ms per call comes to
    // 18,000,000 us of the simulator's virtual time.
    EXPECT_GE(SimVirtualTimeUs() - start, 6 * 3000 * 1000ull) << "3000 attempts 1 ms apart, each call";
    EXPECT_EQ(Get(kCpuLoadLine).value, 3) << "value holds the last index";
    // The lock must be free again for the reads below and for the check in TearDown.
    SimSetGlobalLockWord(0);
    Poke(kVr, 0x0D, 0x12);
    EXPECT_EQ(Get(kCpuLoadLine).value, 3) << "the refused set left the index";
    // No poke is needed here: the frequency registers still hold the code of index 2, so this
    // answer comes from the bus.
    EXPECT_EQ(Get(kCpuFixedFrequency).value, 2);
    EXPECT_EQ(SimGlobalLockWord(), 0u);
}

// The text is compared exactly, with its double space and CR LF. The field of 0x21 is 1, which Get
// prints. Set then replaces it with 5, the code of index 0, and keeps the 0x20 above it, so bData
// prints as 25 in hexadecimal.
TEST_F(Vrm, InputRailLoadLineTraceLines) {
    Poke(kInputRail, 0x1B, 0x0021);
    Get(kInputLoadLine);
    Set(kInputLoadLine, 0);
    EXPECT_EQ(TraceLines(), (std::vector<std::string>{"MPS2940 VCCIN loadline GetItem value 0x1  \r\n",
                                                      "MPS2940 VCCIN loadline SetItem index 0x0 bData=25 \r\n"}));
}

TEST_F(Vrm, DescriptorsAsTheHostSeesThem) {
    const ItemDescriptor ll = Info(kCpuLoadLine);
    // The count covers the labels shown to the user. Index 7 has no label but is still accepted by
    // Set and answered by Get.
    EXPECT_EQ(ll.count, 7);
    EXPECT_STREQ(ll.options[6], "Level 7");
    const ItemDescriptor gc = Info(kGraphicsCurrent);
    EXPECT_STREQ(gc.options[4], "140%");
    // Compares the table pointers, not the texts, so two items with equal labels must still have
    // separate arrays.
    EXPECT_NE(gc.options, Info(kCpuCurrent).options) << "one label table per item";
    const ItemDescriptor f = Info(kGraphicsFixedFrequency);
    EXPECT_EQ(f.minimum, 25u);
    EXPECT_EQ(f.step, 5);
    // Six steps from 25 by 5 reach 50, which are indexes 0 to 5 and 250 to 500 kHz.
    EXPECT_EQ(f.count, 6);
    const ItemStatus header = Get(0x0E0600A0);
    EXPECT_EQ(header.status, STATUS_OK);
    EXPECT_EQ(header.value, 3);
}

}  // namespace
}  // namespace vrm_test
