// The base clock and the graphics ratio.
#include "cpu_fixture.h"

namespace cpu_test {
namespace {

// Checks two items that reach the processor through its mailbox, the base clock and the graphics
// ratio, with the AVX offset joining the fault cases. Each test sets or reads an item by index and
// compares the processor's state, the log of mailbox commands and, for the graphics ratio, the
// memory-mapped bytes and the BIOS setting. Armed faults stop a command or a store at a chosen
// point, to show that a failure is reported and which writes had already happened.
constexpr uint64_t kRatioOverride = 0xFEDC5994;
constexpr uint64_t kMaxRatio = 0xFEDC5998;

uint8_t Phys8(uint64_t address) {
    uint8_t v = 0;
    EXPECT_EQ(SimReadPhys(address, &v, 1), 0);
    return v;
}

TEST_F(CpuItems, BaseClockReadsAsAnIndexOfTenKilohertzStepsFrom40MHz) {
    struct Case {
        uint32_t khz;
        int32_t index;
    };
    // The index is (kHz - 40000) / 10, so 100000 gives 6000. Below 40000 it stays at 0, a clock of
    // 0 reads as 100 MHz, and bits above the low 20 are dropped before the conversion.
    for (const Case c : {Case{100000, 6000}, Case{0, 6000}, Case{40000, 0}, Case{30000, 0}, Case{538000, 49800},
                         Case{0xFFF00000 | 100000, 6000}}) {
        SimCpuSetBaseClockKhz(c.khz);
        const ItemStatus s = Get(CpuSlot::BaseClock);
        EXPECT_EQ(s.status, STATUS_OK) << c.khz;
        EXPECT_EQ(s.value, c.index) << c.khz;
    }
    SimArmFault(FaultKind("mailbox_reject"), 0, 1);
    const ItemStatus failed = Get(CpuSlot::BaseClock);
    EXPECT_EQ(failed.status, STATUS_FAILED);
    EXPECT_EQ(failed.value, test_support::kUntouchedValue);
}

TEST_F(CpuItems, BaseClockSetsTheProcessorLive) {
    // Index 0 is 40000 kHz; the set runs even with no operation bits.
    EXPECT_EQ(Set(CpuSlot::BaseClock, 0, 0).status, STATUS_OK) << "operation is not looked at";
    EXPECT_EQ(Commands().back().command, 0x23);
    EXPECT_EQ(Commands().back().data, 40000u);
    EXPECT_EQ(SimCpuBaseClockKhz(), 40000u);
    EXPECT_EQ(Set(CpuSlot::BaseClock, 6010, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimCpuBaseClockKhz(), 100100u);

    SimClearOcMailboxLog();
    // Indexes end at 49800, which is 538000 kHz. The largest value would overflow 32 bits when
    // multiplied by 10, so it has to be refused before the conversion.
    for (int32_t bad : {49801, -1, 0x7FFFFFFF}) EXPECT_EQ(Set(CpuSlot::BaseClock, bad, OP_APPLY).status, STATUS_FAILED);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(SimCpuLargestBaseClockKhz(), 100100u);

    SimArmFault(FaultKind("mailbox_reject"), 0, 1);
    EXPECT_EQ(Set(CpuSlot::BaseClock, 6000, OP_APPLY).status, STATUS_FAILED);
}

TEST_F(CpuItems, TheBaseClockAndTheAvxOffsetClaimNothingFromABusyOrUnstableMailbox) {
    // A command gives each mailbox fault four chances: its first poll, the pass of the second poll
    // that finds it run, and the two read-backs. The AVX offset's set reads the word (0x1A) first,
    // then writes it (0x1B, chances 4 to 7).
    struct Case {
        CpuSlot slot;
        bool set;
        int32_t value;
        const char* fault;
        uint32_t skip, count;
        uint8_t lastCommand;  // the last command issued (0: none)
    };
    // A mailbox busy from the first poll gets no command at all; with one chance skipped, the
    // command is issued but never seen to finish. For the AVX set, skipping 5 passes the read's
    // four chances and the write's first poll, so the fault meets 0x1B.
    const Case cases[] = {
        {CpuSlot::BaseClock, false, 0, "mailbox_busy", 0, kForever, 0},
        {CpuSlot::BaseClock, false, 0, "mailbox_busy", 1, kForever, 0x22},
        {CpuSlot::BaseClock, false, 0, "mailbox_unstable", 2, 1, 0x22},
        {CpuSlot::BaseClock, false, 0, "mailbox_unstable", 3, 1, 0x22},
        {CpuSlot::BaseClock, true, 6010, "mailbox_busy", 1, kForever, 0x23},
        {CpuSlot::BaseClock, true, 6010, "mailbox_unstable", 2, 1, 0x23},
        {CpuSlot::AvxOffset, false, 0, "mailbox_busy", 1, kForever, 0x1A},
        {CpuSlot::AvxOffset, false, 0, "mailbox_unstable", 2, 1, 0x1A},
        {CpuSlot::AvxOffset, true, 3, "mailbox_busy", 1, kForever, 0x1A},  // the read: nothing written
        {CpuSlot::AvxOffset, true, 3, "mailbox_unstable", 3, 1, 0x1A},
        {CpuSlot::AvxOffset, true, 3, "mailbox_busy", 5, kForever, 0x1B},
        {CpuSlot::AvxOffset, true, 3, "mailbox_unstable", 6, 1, 0x1B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set ? "set " : "get ") + std::to_string(static_cast<int>(c.slot)) + " " + c.fault +
                     " after " + std::to_string(c.skip));
        // A fresh board also starts a fresh command log, so the last command belongs to this case.
        Build("k900b");
        SimArmFault(FaultKind(c.fault), c.skip, c.count);
        const ItemStatus s = c.set ? Set(c.slot, c.value, OP_APPLY) : Get(c.slot);
        EXPECT_GE(SimFaultsInjected(FaultKind(c.fault)), 1u);
        SimClearFaults();
        EXPECT_EQ(s.status, STATUS_FAILED);
        if (!c.set) {
            EXPECT_EQ(s.value, test_support::kUntouchedValue);
        }
        // The log is empty when no command was issued, and back() must not be called on it then.
        EXPECT_EQ(Commands().empty() ? 0 : Commands().back().command, c.lastCommand);
    }
}

TEST_F(CpuItems, BaseClockOfALockedProcessorCarriesBit25) {
    EXPECT_EQ(Info(CpuSlot::BaseClock).flags, ITEM_FLAG_BIT27);
    Build("k900b-locked");
    EXPECT_EQ(Info(CpuSlot::BaseClock).flags, ITEM_FLAG_BIT27 | ITEM_FLAG_BIT25);
}

TEST_F(CpuItems, GraphicsRatioFallsBackToTheOverrideAndThenTheMaximum) {
    const ItemDescriptor d = Info(CpuSlot::GraphicsRatio);
    // The index is the ratio minus 1, so 60 indexes cover ratios 1 to 60.
    EXPECT_EQ(d.defaultValue, 33 - 1);
    EXPECT_EQ(d.count, 60);
    EXPECT_EQ(Get(CpuSlot::GraphicsRatio).value, 33 - 1) << "no ceiling, no override: the maximum";
    const uint8_t override = 20;
    ASSERT_EQ(SimWritePhys(kRatioOverride, &override, 1), 0);
    EXPECT_EQ(Get(CpuSlot::GraphicsRatio).value, 20 - 1);
    ASSERT_EQ(SimCpuSetVfSettings(1, 45), 0);
    EXPECT_EQ(Get(CpuSlot::GraphicsRatio).value, 45 - 1);

    SimInjectMapFailure(kRatioOverride & ~0xFFFull, 0x1000);
    // The ceiling of 45 set above would answer the read by itself; at 0 the item has to go on to
    // the page that cannot be mapped, and it fails instead of giving a value.
    ASSERT_EQ(SimCpuSetVfSettings(1, 0), 0);
    EXPECT_EQ(Get(CpuSlot::GraphicsRatio).status, STATUS_FAILED);
    SimClearMapFailures();
    SimArmFault(FaultKind("mailbox_reject"), 0, 1);
    EXPECT_EQ(Get(CpuSlot::GraphicsRatio).status, STATUS_FAILED);
}

TEST_F(CpuItems, GraphicsRatioSetsLiveAndStoresOnlyWhenAsked) {
    // With no operation bits the ratio is applied all the same, and the answer reports OP_APPLY.
    // Index 39 is ratio 40, in the mailbox setting and in the override byte alike.
    ItemStatus s = Set(CpuSlot::GraphicsRatio, 39, 0);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(s.operation, OP_APPLY);
    EXPECT_EQ(s.value, 39);
    EXPECT_EQ(Vf(1) & 0xFF, 40u);
    EXPECT_EQ(Phys8(kRatioOverride), 40);
    EXPECT_EQ(OcmrByte(0x35), 0u) << "no OP_STORE: the BIOS setting stays";

    s = Set(CpuSlot::GraphicsRatio, 44, OP_STORE);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(OcmrByte(0x35), 45u);
    EXPECT_EQ(Phys8(kMaxRatio), 33) << "the maximum is never written";

    for (int32_t bad : {60, -1}) EXPECT_EQ(Set(CpuSlot::GraphicsRatio, bad, OP_STORE).status, STATUS_FAILED);
    EXPECT_EQ(OcmrByte(0x35), 45u);

    // A rejected write leaves the override and the BIOS setting as they were.
    SimArmFault(FaultKind("mailbox_reject"), 1, 1);
    EXPECT_EQ(Set(CpuSlot::GraphicsRatio, 10, OP_STORE).status, STATUS_FAILED);
    EXPECT_EQ(Phys8(kRatioOverride), 45);
    EXPECT_EQ(OcmrByte(0x35), 45u);

    // A BIOS setting the variable service never answered: the ratio runs, the set fails.
    SimClearFaults();
    SimArmFault(FaultKind("variable_service_absent"), 0, 1);
    EXPECT_EQ(Set(CpuSlot::GraphicsRatio, 10, OP_STORE).status, STATUS_FAILED);
    EXPECT_EQ(SimFaultsInjected(FaultKind("variable_service_absent")), 1u);
    // The store comes after the live change and does not undo it when it fails: ratio 11 runs
    // while the BIOS setting still holds 45.
    EXPECT_EQ(Vf(1) & 0xFF, 11u);
    EXPECT_EQ(OcmrByte(0x35), 45u);
}

}  // namespace
}  // namespace cpu_test
