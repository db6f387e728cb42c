// The external voltage items against the simulated regulators: what each
// index programs, what the rail then delivers, and what is refused.
#include "cpu_fixture.h"

namespace cpu_test {
namespace {

// Sets voltage items by index and follows each one through the regulator: the register bytes
// written, the millivolts the simulated rail then delivers, and the index Get works out from the
// registers. Poke plants register contents that a set must clear or keep, and armed faults make a
// chosen bus transaction fail. The fixture starts every test on the default board; tests that need
// fixed-voltage programming, no controller or no integrated graphics call Build again first, which
// replaces the board and the chain.
constexpr uint8_t kVr = 0x20, kInputRail = 0x22;

// Starts from -1 because the expectation does not stop the test: a call that fails without writing
// a voltage then returns a value no case expects.
int32_t Rail(uint32_t rail) {
    int32_t mv = -1;
    EXPECT_EQ(SimRailMillivolts(rail, &mv), 0) << rail;
    return mv;
}
uint32_t OcmrField(uint32_t offset, uint32_t width) { return test_support::Field(kOcmr, kOcmrGuid, offset, width); }

using ExternalVoltages = CpuItems;

TEST_F(ExternalVoltages, OffsetProgrammingAddsSignedStepsToTheProcessorsRequest) {
    ItemDescriptor d = Info(CpuSlot::CoreVrmVoltage);
    // The minimum is -635 mV cut to 24 bits: index 0 lies 127 steps of 5 mV below no offset. Index
    // 127 is offset 0 and index 254 is +635 mV.
    EXPECT_EQ(d.minimum, 0x00FFFD85u);
    EXPECT_EQ(d.step, 5);
    EXPECT_EQ(d.count, 255);
    EXPECT_EQ(d.defaultValue, 127);
    struct Case {
        CpuSlot slot;
        uint32_t rail;
        int32_t index;
        uint8_t offset;   // written to every offset register of the output
        int32_t railMv;
    };
    const uint8_t coreOffsets[] = {7, 8, 9, 10}, graphicsOffsets[] = {0x2B, 0x2C};
    // The register byte is the index minus 127 in two's complement. Index 137 gives +10, 0x0A, and
    // 1200 + 50 = 1250 mV; index 117 gives -10, 0xF6, which takes the graphics rail to 1050 mV.
    for (const Case c : {Case{CpuSlot::CoreVrmVoltage, SIM_RAIL_CPU_CORE, 127, 0x00, 1200},
                         Case{CpuSlot::CoreVrmVoltage, SIM_RAIL_CPU_CORE, 0, 0x81, 1200 - 635},
                         Case{CpuSlot::CoreVrmVoltage, SIM_RAIL_CPU_CORE, 254, 0x7F, 1200 + 635},
                         Case{CpuSlot::CoreVrmVoltage, SIM_RAIL_CPU_CORE, 137, 0x0A, 1250},
                         Case{CpuSlot::GraphicsVrmVoltage, SIM_RAIL_CPU_GRAPHICS, 117, 0xF6, 1050}}) {
        SCOPED_TRACE(c.index);
        // Without this bit planted first, the check that the set clears it could pass on a
        // register that never had it.
        Poke(kVr, c.slot == CpuSlot::CoreVrmVoltage ? 0x1D : 0x39, 0x10);  // a manual VID left by someone
        EXPECT_EQ(Set(c.slot, c.index, OP_APPLY).status, STATUS_OK);
        const bool core = c.slot == CpuSlot::CoreVrmVoltage;
        // The two arrays differ in length, so both are turned into spans to give the conditional
        // expression a single type.
        for (uint8_t reg : core ? std::span<const uint8_t>(coreOffsets) : std::span<const uint8_t>(graphicsOffsets))
            EXPECT_EQ(Reg(kVr, reg), c.offset) << int(reg);
        EXPECT_EQ(Reg(kVr, core ? 0x1D : 0x39) & 0x10, 0u) << "manual VID cleared";
        EXPECT_EQ(Reg(kVr, core ? 0x1E : 0x3A) & 0x20, 0x20u) << "offset enabled";
        EXPECT_EQ(Rail(c.rail), c.railMv);
        const ItemStatus g = Get(c.slot);
        EXPECT_EQ(g.status, STATUS_OK);
        EXPECT_EQ(g.value, c.index);
    }
}

// The VID is the index plus 71 and stops at 255, which index 184 reaches. The steps above that go
// into the offset registers: index 220 is VID 255 with offset 36, and 600 + 5 * 220 = 1700 mV.
TEST_F(ExternalVoltages, FixedProgrammingCarriesWhatLiesBeyondTheHighestVidInTheOffsetRegisters) {
    Build("k900b-vr-fixed");
    ItemDescriptor d = Info(CpuSlot::CoreVrmVoltage);
    EXPECT_EQ(d.minimum, 600u);
    EXPECT_EQ(d.step, 5);
    EXPECT_EQ(d.count, 221);
    EXPECT_EQ(d.defaultValue, 0);
    struct Case {
        int32_t index;
        uint8_t vid;
        uint8_t offset;  // in registers 7-10 when the offset is on
        bool offsetOn;
    };
    // The order matters at the end: index 10 follows index 220, so the set has to turn off an
    // offset that the previous case left on.
    for (const Case c : {Case{0, 71, 0, false}, Case{100, 171, 0, false}, Case{184, 255, 0, false},
                         Case{185, 255, 1, true}, Case{220, 255, 36, true}, Case{10, 81, 0, false}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Set(CpuSlot::CoreVrmVoltage, c.index, OP_APPLY).status, STATUS_OK);
        EXPECT_EQ(Reg(kVr, 0x14), c.vid);
        EXPECT_EQ((Reg(kVr, 0x1E) & 0x20) != 0, c.offsetOn);
        EXPECT_EQ(Reg(kVr, 0x1D) & 0x10, 0x10u) << "manual VID in force";
        // The offset registers are compared only while the offset is on; with it off, the rail
        // check below shows that they add nothing.
        if (c.offsetOn) {
            for (uint8_t reg : {7, 8, 9, 10}) EXPECT_EQ(Reg(kVr, reg), c.offset);
        }
        EXPECT_EQ(Rail(SIM_RAIL_CPU_CORE), 600 + 5 * c.index);
        EXPECT_EQ(Get(CpuSlot::CoreVrmVoltage).value, c.index) << "reads back what it set";
    }
    // The graphics output follows the same rule: 71 + 80 = 151, and 600 + 5 * 80 = 1000 mV.
    EXPECT_EQ(Set(CpuSlot::GraphicsVrmVoltage, 80, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Reg(kVr, 0x32), 151u);
    EXPECT_EQ(Rail(SIM_RAIL_CPU_GRAPHICS), 1000);
}

TEST_F(ExternalVoltages, AnAbsentControllerReadsAsRegisterZeroAndRefusesEveryWrite) {
    Build("k900b-no-vr");
    EXPECT_EQ(Info(CpuSlot::CoreVrmVoltage).count, 255) << "mode register read as 0: offset programming";
    const ItemStatus g = Get(CpuSlot::CoreVrmVoltage);
    EXPECT_EQ(g.status, STATUS_OK);
    // An offset byte read as 0 is index 127, so the absent controller looks like one with no
    // offset, and the read still answers OK.
    EXPECT_EQ(g.value, 127);
    // The reads above may have used the bus, so the count starts again and covers the set alone.
    SimResetCounters();
    EXPECT_EQ(Set(CpuSlot::CoreVrmVoltage, 140, OP_APPLY).status, STATUS_FAILED);
    EXPECT_EQ(Transactions(), 1u) << "the failed mode read ends it";
    int32_t mv = 0;
    // Called directly because Rail expects success, while here the failure is the result wanted.
    EXPECT_EQ(SimRailMillivolts(SIM_RAIL_CPU_CORE, &mv), -1) << "no controller, no rail";
    EXPECT_EQ(SimRailMillivolts(SIM_RAIL_PCH_PRIMARY_1V8 + 1, &mv), -1);
    EXPECT_EQ(Rail(SIM_RAIL_CPU_INPUT), 1800) << "the input rail has a regulator of its own";
}

TEST_F(ExternalVoltages, AFailedWriteStopsTheSequence) {
    // Two transactions pass and the third fails, once.
    SimArmFault(FaultKind("smbus_nack"), 2, 1);  // mode 1 read, mode 1 write, then the mode 2 read fails
    EXPECT_EQ(Set(CpuSlot::CoreVrmVoltage, 140, OP_APPLY).status, STATUS_FAILED);
    // Index 140 would have written 13 to these four registers, so 0 shows that the sequence ended
    // before them.
    for (uint8_t reg : {7, 8, 9, 10}) EXPECT_EQ(Reg(kVr, reg), 0u);
    SimClearFaults();
    // With nothing skipped, the very first transaction of the input rail's set fails and the rail
    // stays at its 1800 mV.
    SimArmFault(FaultKind("smbus_nack"), 0, 1);
    EXPECT_EQ(Set(CpuSlot::CpuInputVoltage, 30, OP_APPLY).status, STATUS_FAILED);
    EXPECT_EQ(Rail(SIM_RAIL_CPU_INPUT), 1800);
    SimClearFaults();
    SimArmFault(FaultKind("smbus_nack"), 0, 1);
    EXPECT_EQ(Set(CpuSlot::MemoryControllerVoltage, 20, OP_APPLY).status, STATUS_FAILED);
}

// Fixed-voltage programming runs mode 1 read and write (manual VID), mode 2
// read and write (offset off), then, past the highest VID, the four offset
// writes and mode 2 again (offset on), and last the VID write. The first
// transaction that fails ends it and the set answers failed.
TEST_F(ExternalVoltages, FixedProgrammingFailsAtTheFirstFailedTransaction) {
    struct Case {
        const char* what;
        const char* fault;
        uint32_t position;  // among the chances the kind gets: every transaction, or reads only
        int32_t index;
        uint64_t transactions;
        bool manualVidSet;  // mode 1 was written before the failure
    };
    // Positions count from 0. Up to index 184 the VID write is the fifth transaction, position 4.
    // Above it, four offset writes and a second read and write of mode 2 come in between, so the
    // VID write moves to position 10. The read-only fault skips writes: its position 1 is the mode
    // 2 read, the third transaction overall.
    const Case cases[] = {
        {"the VID write refused", "smbus_nack", 4, 100, 5, true},
        {"past the highest VID, the VID write refused", "smbus_nack", 10, 185, 11, true},
        {"past the highest VID, an offset write refused", "smbus_nack", 5, 185, 6, true},
        {"the mode 1 read failed: nothing written", "smbus_read_nack", 0, 100, 1, false},
        {"the mode 2 read failed", "smbus_read_nack", 1, 100, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh board, since most of the failures leave the manual VID bit set
        // in mode 1.
        Build("k900b-vr-fixed");
        const uint32_t vid = Reg(kVr, 0x14), mode1 = Reg(kVr, 0x1D);
        const int32_t railMv = Rail(SIM_RAIL_CPU_CORE);
        // The bit must be off beforehand, or the mode 1 comparison below could not tell a written
        // register from an untouched one.
        ASSERT_EQ(mode1 & 0x10, 0u);
        SimArmFault(FaultKind(c.fault), c.position, 1);
        EXPECT_EQ(Set(CpuSlot::CoreVrmVoltage, c.index, OP_APPLY).status, STATUS_FAILED);
        // Shows that the failed status comes from the armed fault and not from some other refusal.
        EXPECT_EQ(SimFaultsInjected(FaultKind(c.fault)), 1u);
        SimClearFaults();
        EXPECT_EQ(Transactions(), c.transactions);
        EXPECT_EQ(Reg(kVr, 0x14), vid) << "the VID is not programmed";
        EXPECT_EQ(Reg(kVr, 0x1D), c.manualVidSet ? mode1 | 0x10 : mode1);
        // The rail is compared only when nothing was written; once mode 1 selects the manual VID,
        // the output may legitimately move.
        if (!c.manualVidSet) {
            EXPECT_EQ(Rail(SIM_RAIL_CPU_CORE), railMv);
        }
    }
}

TEST_F(ExternalVoltages, IndexesOutsideTheRangeAreRefusedBeforeAnyAccess) {
    Build("k900b-vr-fixed");
    struct Case {
        CpuSlot slot;
        int32_t index;
    };
    // The refused values lie just outside each range, with two further ones. Index -72 would make
    // the core VID 71 - 72 = -1, which cut to a byte is 0xFF, and input index 124 is where VID 255
    // would be reached, although the item ends at 60.
    for (const Case c : {Case{CpuSlot::CoreVrmVoltage, -72}, Case{CpuSlot::CoreVrmVoltage, 221},
                         Case{CpuSlot::GraphicsVrmVoltage, -1}, Case{CpuSlot::CpuInputVoltage, 61},
                         Case{CpuSlot::CpuInputVoltage, 124}, Case{CpuSlot::CpuInputVoltage, -1},
                         Case{CpuSlot::MemoryControllerVoltage, 101}, Case{CpuSlot::PchCoreVoltage, -1},
                         Case{CpuSlot::PchPrimary18Voltage, 4}}) {
        SCOPED_TRACE(static_cast<int>(c.slot));
        SimResetCounters();
        // Both operations are asked for, so the refusal has to come before the store path as well
        // as the regulator path.
        EXPECT_EQ(Set(c.slot, c.index, OP_STORE | OP_APPLY).status, STATUS_FAILED);
        EXPECT_EQ(Transactions(), 0u);
        EXPECT_EQ(Counter("smi"), 0u);
    }
}

TEST_F(ExternalVoltages, WithoutApplyTheRegulatorsAreNotTouched) {
    for (CpuSlot slot : {CpuSlot::CoreVrmVoltage, CpuSlot::CpuInputVoltage}) {
        SimResetCounters();
        // The set still answers OK, although with OP_STORE alone it has nothing to do for these
        // items.
        EXPECT_EQ(Set(slot, 40, OP_STORE).status, STATUS_OK);
        EXPECT_EQ(Transactions(), 0u);
        EXPECT_EQ(Counter("smi"), 0u) << "these two keep nothing in the BIOS";
    }
}

TEST_F(ExternalVoltages, AuxiliaryRailsHoldSignMagnitudeStepsFromTheirDefault) {
    struct Case {
        CpuSlot slot;
        uint32_t rail;
        uint8_t address, reg;
        int32_t index;
        uint8_t code;
        int32_t railMv;
    };
    // Bit 7 of the code is the sign and the low seven bits are the number of steps. The memory
    // controller's zero is index 11 at 1116 mV: index 5 is six steps down, 0x86 and 1056 mV, and
    // index 20 is nine up, 0x09 and 1206 mV. Each item has its own zero index, such as 25 for the
    // PLL termination, where 100 gives 75.
    for (const Case c : {Case{CpuSlot::MemoryControllerVoltage, SIM_RAIL_MEMORY_CONTROLLER, 0x10, 3, 11, 0x00, 1116},
                         Case{CpuSlot::MemoryControllerVoltage, SIM_RAIL_MEMORY_CONTROLLER, 0x10, 3, 5, 0x86, 1056},
                         Case{CpuSlot::MemoryControllerVoltage, SIM_RAIL_MEMORY_CONTROLLER, 0x10, 3, 20, 0x09, 1206},
                         Case{CpuSlot::MemoryControllerVoltage, SIM_RAIL_MEMORY_CONTROLLER, 0x10, 3, 0, 0x8B, 1006},
                         Case{CpuSlot::PllTerminationVoltage, SIM_RAIL_PLL_TERMINATION, 0x10, 2, 100, 75, 1800},
                         Case{CpuSlot::CpuSmallRail18Voltage, SIM_RAIL_CPU_SMALL_1V8, 0x15, 1, 0, 0x9E, 1500},
                         Case{CpuSlot::PchCoreVoltage, SIM_RAIL_PCH_CORE, 0x15, 2, 30, 18, 1000},
                         Case{CpuSlot::PchPrimary105Voltage, SIM_RAIL_PCH_PRIMARY_1V05, 0x15, 3, 24, 0x81, 1040}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Set(c.slot, c.index, OP_APPLY).status, STATUS_OK);
        EXPECT_EQ(Reg(c.address, c.reg), c.code);
        EXPECT_EQ(Rail(c.rail), c.railMv);
        EXPECT_EQ(Get(c.slot).value, c.index);
    }
}

TEST_F(ExternalVoltages, StoreKeepsTheIndexPlusOneInTheBiosField) {
    EXPECT_EQ(Set(CpuSlot::MemoryControllerVoltage, 20, OP_STORE).status, STATUS_OK);
    EXPECT_EQ(OcmrField(0x1A5, 2), 21u);
    EXPECT_EQ(Reg(0x10, 3), 0u) << "not applied";
    EXPECT_EQ(Set(CpuSlot::PchPrimary18Voltage, 3, OP_STORE).status, STATUS_OK);
    EXPECT_EQ(OcmrField(0x21E, 2), 4u);
    // Index 3 would give 2100 mV if it were applied, so 1800 shows that only the BIOS field
    // changed.
    EXPECT_EQ(Rail(SIM_RAIL_PCH_PRIMARY_1V8), 1800);
}

TEST_F(ExternalVoltages, MemoryControllerTraceLines) {
    // 0x86 is six steps below index 11, hence the 0x5 in the read's trace. The set traces the
    // signed step count instead of the index: 20 - 11 = 9.
    Poke(0x10, 3, 0x86);
    Get(CpuSlot::MemoryControllerVoltage);
    Set(CpuSlot::MemoryControllerVoltage, 20, OP_APPLY);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"C_MISC_VOLTAGE::GetItem Start...\r\n",
                                                 "C_MISC_VOLTAGE::GetItem: pStatus->value = 0x5\r\n",
                                                 "C_MISC_VOLTAGE::SetItem Start...\r\n",
                                                 "C_MISC_VOLTAGE::SetItem nVolIndex = 9\r\n"}));
}

TEST_F(ExternalVoltages, InputRailSplitsVidAndOffsetAtIndex124) {
    Poke(kInputRail, 0x21, 0xAB00);  // the words' other bits are kept
    Poke(kInputRail, 0xE4, 0x0100);
    struct Case {
        int32_t index;
        int32_t railMv;
    };
    // The VID is the index plus 131 and a step is 10 mV: index 30 is VID 161 and 1800 mV. Index
    // 124 would be VID 255, but the item's own range ends at 60, so these sets always leave the
    // offset at 0.
    for (const Case c : {Case{30, 1800}, Case{0, 1500}, Case{60, 2100}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Set(CpuSlot::CpuInputVoltage, c.index, OP_APPLY).status, STATUS_OK);
        EXPECT_EQ(Reg(kInputRail, 0x21), 0xAB00u | static_cast<uint32_t>(c.index + 131));
        EXPECT_EQ(Reg(kInputRail, 0x23) & 0xFF, 0u);
        // The set turns on 0x8001 and keeps the planted 0x0100.
        EXPECT_EQ(Reg(kInputRail, 0xE4), 0x8101u);
        EXPECT_EQ(Rail(SIM_RAIL_CPU_INPUT), c.railMv);
        EXPECT_EQ(Get(CpuSlot::CpuInputVoltage).value, c.index);
    }
    // What the regulator can be left in by others: automatic, or an offset on the highest VID.
    struct Read {
        uint16_t mode;
        uint8_t vid, offset;
        int32_t index;
    };
    // Mode 0 reads as index 0 whatever the VID holds. The offset counts only on VID 255, where 124
    // + 5 = 129, an index the item could not set itself; with VID 161 or 140 it is ignored, giving
    // 30 and 9.
    for (const Read r : {Read{0x0000, 161, 0, 0}, Read{0x0001, 0xFF, 5, 129}, Read{0x0001, 161, 0x85, 30},
                         Read{0x8001, 140, 7, 9}}) {
        Poke(kInputRail, 0xE4, r.mode);
        Poke(kInputRail, 0x21, r.vid);
        Poke(kInputRail, 0x23, r.offset);
        EXPECT_EQ(Get(CpuSlot::CpuInputVoltage).value, r.index) << std::hex << r.mode;
    }
}

TEST_F(ExternalVoltages, InputRailTraceLines) {
    Set(CpuSlot::CpuInputVoltage, 30, OP_APPLY);
    Get(CpuSlot::CpuInputVoltage);
    // Index 0x1E is 30 and 30 + 131 = 161 is 0xA1. The read also traces its two constants, 0x7C
    // for the split at 124 and 0x83 for the 131 added to the index.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"C_MPS2940_VOLTAGE::SetItem dCurrentIndex  : 0x1E\r\n",
                                                 "bVccinData  : 0xA1\r\n",
                                                 "MPS2940 VCCIN GetItem ModeValue  : 0x8001\r\n",
                                                 "MPS2940 VCCIN GetItem bOverflow  : 0x7C ManualDef  : 0x83\r\n",
                                                 "MPS2940 VCCIN VOLTAGE::GetItem dOutValue VCCIN: 0x1E\r\n"}));
}

TEST_F(ExternalVoltages, ThePrimaryRailFollowsTheTwoPadsItDrivesHigh) {
    constexpr uint32_t kPadA = 0xE0690850, kPadB = 0xE06A07F0;
    // Bit 0 of the index drives pad A and bit 1 pad B, each pad level adding its share to 1800 mV.
    // The order covers both pads changing at once (2 to 1), one joining the other (1 to 3) and
    // both being released (3 to 0).
    for (int32_t index : {2, 1, 3, 0}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Set(CpuSlot::PchPrimary18Voltage, index, OP_APPLY).status, STATUS_OK);
        EXPECT_EQ(SimPchPadLevel(kPadA), index & 1);
        EXPECT_EQ(SimPchPadLevel(kPadB), index >> 1 & 1);
        uint32_t a = 0, b = 0;
        ASSERT_EQ(SimPchPadConfig(kPadA, &a), 0);
        ASSERT_EQ(SimPchPadConfig(kPadB, &b), 0);
        EXPECT_EQ((a & 0x100) == 0, (index & 1) != 0) << "pad A drives only when its bit is set";
        EXPECT_EQ((b & 0x100) == 0, (index & 2) != 0);
        EXPECT_EQ(Rail(SIM_RAIL_PCH_PRIMARY_1V8), 1800 + 100 * index);
        EXPECT_EQ(Get(CpuSlot::PchPrimary18Voltage).value, index);
    }
}

// Only the graphics item is withdrawn; it keeps its object, so its descriptor can still be read
// through the slot.
TEST_F(ExternalVoltages, GraphicsVoltageIsInternalWithoutIntegratedGraphics) {
    Build("k900b-no-igd");
    EXPECT_TRUE(Info(CpuSlot::GraphicsVrmVoltage).flags & ITEM_FLAG_INTERNAL);
    EXPECT_EQ(Info(CpuSlot::GraphicsVrmVoltage).count, 221) << "left as the table has it";
    EXPECT_FALSE(Info(CpuSlot::CoreVrmVoltage).flags & ITEM_FLAG_INTERNAL);
}

}  // namespace
}  // namespace cpu_test
