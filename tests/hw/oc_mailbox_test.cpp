#include "hw/oc_mailbox.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hw/hw_status.h"
#include "hw/tick_delay.h"
#include "hw/voltage_conversion.h"
#include "platform/os.h"
#include "sim/core/board.h"
#include "sim/core/cost_model.h"
#include "sim/control.h"
#include "tests/support/board_probes.h"

namespace {

using namespace hw;

using test_support::Counter;
constexpr auto Fault = test_support::FaultKind;
constexpr uint32_t kForever = 0xFFFFFFFF;
constexpr uint64_t kTickReadUs = sim::cost::kTickQueryUs;

TEST(VoltageConversion, TargetsBothWays) {
    struct Case {
        uint16_t mv, units;
    };
    // One unit is 1/1.024 mV, rounded to nearest both ways: 1200 mV is 1228.8 units and becomes
    // 1229, which is 1200.2 mV and returns as 1200. Truncation would break the round trip.
    for (const Case c : {Case{0, 0}, Case{1200, 1229}, Case{250, 256}, Case{1920, 1966}, Case{1000, 1024}}) {
        uint16_t out = 0xBEEF;
        ConvertVoltageTarget(c.mv, &out, kMillivoltsToFixed);
        EXPECT_EQ(out, c.units) << c.mv;
        ConvertVoltageTarget(c.units, &out, kFixedToMillivolts);
        EXPECT_EQ(out, c.mv) << c.units;
    }
    // Beyond the 12-bit field the target stops at its largest value.
    for (uint16_t mv : {uint16_t{4000}, uint16_t{4095}, uint16_t{4096}, uint16_t{65535}}) {
        uint16_t out = 0;
        ConvertVoltageTarget(mv, &out, kMillivoltsToFixed);
        EXPECT_LE(out, 0xFFF) << mv;
    }
    uint16_t untouched = 77;
    // A direction that is neither constant leaves the output alone. The offset conversion differs:
    // it writes 0.
    ConvertVoltageTarget(1200, &untouched, 2);
    EXPECT_EQ(untouched, 77);
}

TEST(VoltageConversion, OffsetsBothWaysAndAtTheEdgesOfTheField) {
    struct Case {
        int16_t mv;
        uint16_t field;  // the low 11 bits the command carries
        int16_t back;    // millivolts the field decodes to
    };
    // The field is an 11-bit two's complement number. -500 mV is -512 units, stored as 0x600; 999
    // mV is 1022.98 units, stored as 0x3FF. Without the upper limit, +1000 mV would become 0x400,
    // which decodes as -1000 mV, turning a raise into the deepest cut.
    const Case cases[] = {
        {0, 0, 0},           {999, 0x3FF, 999},     {-999, 0x401, -999},   {-1, 0x7FF, -1},
        {-500, 0x600, -500}, {-1000, 0x400, -1000},  // 0x400 is -1024 units, not 0
        {1000, 0x3FF, 999},  // +1000 mV does not fit: it stops short of the sign bit
        {5000, 0x3FF, 999},  {-5000, 0x400, -1000},  {-32768, 0x400, -1000}, {32767, 0x3FF, 999},
    };
    for (const Case& c : cases) {
        int16_t out = 1;
        ConvertVoltageOffset(c.mv, &out, kMillivoltsToFixed);
        // A negative result has its sign repeated in the bits above the field, so only the low 11
        // bits are compared.
        EXPECT_EQ(static_cast<uint16_t>(out) & 0x7FF, c.field) << c.mv;
        // The field goes in without sign extension: 0x401 arrives as plus 1025, and the conversion
        // has to take bit 10 as the sign to reach -999.
        ConvertVoltageOffset(static_cast<int16_t>(c.field), &out, kFixedToMillivolts);
        EXPECT_EQ(out, c.back) << c.mv;
    }
    int16_t other = 5;
    ConvertVoltageOffset(100, &other, 7);
    EXPECT_EQ(other, 0);
}

class OcMailbox : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
    SimOcMailboxCommand LastCommand() {
        SimOcMailboxCommand c{};
        EXPECT_GT(SimOcMailboxLogCount(), 0u);
        SimOcMailboxLogEntry(SimOcMailboxLogCount() - 1, &c);
        return c;
    }
};

// Starts the next tick read `phaseUs` into a millisecond of the tick count.
void StartTickReadAt(uint64_t phaseUs) {
    const uint64_t into = (SimVirtualTimeUs() + kTickReadUs) % 1000;
    sim::Board::Instance().Advance((phaseUs + 1000 - into) % 1000);
}

// However early the OS ends a sleep, wherever in a tick the delay starts and
// across a wrap of the tick count, a delay lasts at least what was asked,
// and at most a tick more than the count can prove and the reads.
TEST_F(OcMailbox, TickDelayWaitsAtLeastTheGivenTimeHoweverEarlyTheSleepEnds) {
    for (const uint32_t ms : {1u, 10u})
        for (const uint32_t shortfallUs : {0u, 300u, 700u, 999u, 1000u, 4000u, 20000u})
            for (const uint32_t firstTick : {0x1000u, 0xFFFFFFFFu - ms - 1, 0xFFFFFFFFu - ms, 0xFFFFFFFEu, 0xFFFFFFFFu})
                for (const uint64_t phaseUs : {0u, 50u, 500u, 949u, 950u, 999u}) {
                    SCOPED_TRACE(testing::Message() << ms << " ms, sleeps " << shortfallUs << " us short, tick 0x"
                                                    << std::hex << firstTick << std::dec << " + " << phaseUs << " us");
                    SimSetSleepShortfallUs(shortfallUs);
                    SimSetTickCount(firstTick);
                    StartTickReadAt(phaseUs);
                    const uint64_t start = SimVirtualTimeUs();
                    TickDelay(ms);
                    const uint64_t waited = SimVirtualTimeUs() - start;
                    EXPECT_GE(waited, ms * 1000u);
                    EXPECT_LE(waited, (ms + 2) * 1000u);
                }
}

// On an OS whose sleep lasts what was asked, the check after it is one tick
// read; where the sleep ended before the count had moved on by more than the
// given time, one more sleep of the last millisecond follows.
TEST_F(OcMailbox, TickDelayChecksAFullSleepWithOneTickRead) {
    struct Case {
        uint64_t phaseUs;  // where in its tick the first read falls
        uint64_t sleeps, sleptMs, tickReads, waitedUs;
    };
    for (const uint32_t ms : {1u, 10u})
        for (const Case c : {Case{950, 1, ms, 2, ms * 1000u + 2 * kTickReadUs},
                             Case{949, 2, ms + 1, 3, (ms + 1) * 1000u + 3 * kTickReadUs},
                             Case{0, 2, ms + 1, 3, (ms + 1) * 1000u + 3 * kTickReadUs}}) {
            SCOPED_TRACE(testing::Message() << ms << " ms from " << c.phaseUs << " us into a tick");
            StartTickReadAt(c.phaseUs);
            // The first read is counted inside the delay: start measuring one read before it.
            SimResetCounters();
            const uint64_t start = SimVirtualTimeUs();
            TickDelay(ms);
            EXPECT_EQ(Counter("sleep"), c.sleeps);
            EXPECT_EQ(Counter("sleep_ms"), c.sleptMs);
            EXPECT_EQ(Counter("tick_query"), c.tickReads);
            EXPECT_EQ(SimVirtualTimeUs() - start, c.waitedUs);
        }
    SimResetCounters();
    TickDelay(0);
    EXPECT_EQ(Counter("sleep") + Counter("tick_query"), 0u) << "no wait, nothing asked of the OS";
}

// The mailbox's 1 ms polls and 10 ms read-back gap keep their length on an OS
// that ends sleeps early, and when the tick count wraps during the command.
TEST_F(OcMailbox, ACommandTakesItsWholeWaitsOnAnyOsClock) {
    for (const char* board : {"k900b", "k900b-short-sleeps", "k900b-tick-wrap"}) {
        SCOPED_TRACE(board);
        ASSERT_EQ(SimSelectBoard(board), 0);
        const uint64_t start = SimVirtualTimeUs();
        uint32_t data = 0, completion = 0xFF;
        EXPECT_EQ(OcMailboxRead(kOcMailboxType, OcCommandWord(kOcReadBaseClock), &data, &completion), 0u);
        EXPECT_EQ(completion, 0u);
        EXPECT_EQ(data, 100000u);
        EXPECT_GE(SimVirtualTimeUs() - start, 13000u) << "1 + 2 ms of polls and the 10 ms gap";
    }
}

// The delay is part of each poll pass, even one that finds the mailbox free at once, so callers
// pay at least 1 ms per poll.
TEST_F(OcMailbox, AnIdleMailboxStillCostsOneDelayPerPoll) {
    SimResetCounters();
    const uint64_t start = SimVirtualTimeUs();
    EXPECT_EQ(OcMailboxPoll(kOcMailboxType), HW_STATUS_SUCCESS);
    EXPECT_EQ(Counter("msr_read"), 1u);
    EXPECT_GE(SimVirtualTimeUs() - start, 1000u);
}

TEST_F(OcMailbox, ACommandIsOnePollAWriteAPollAndTwoReadBacksTenMillisecondsApart) {
    SimResetCounters();
    const uint64_t start = SimVirtualTimeUs();
    uint32_t data = 0, completion = 0xFF;
    EXPECT_EQ(OcMailboxRead(kOcMailboxType, OcCommandWord(kOcReadBaseClock), &data, &completion), 0u);
    EXPECT_EQ(completion, 0u);
    EXPECT_EQ(data, 100000u);
    EXPECT_EQ(Counter("mailbox_command"), 1u);
    EXPECT_EQ(Counter("msr_write"), 1u);
    // The poll right after the write still finds the command running: two passes.
    EXPECT_EQ(Counter("msr_read"), 5u);
    const uint64_t elapsed = SimVirtualTimeUs() - start;
    EXPECT_GE(elapsed, 13000u) << "1 + 2 ms of polls and the 10 ms gap";
    // Each of the four delays ends once the tick count has moved on by more than its time: on this
    // board's exact sleeps that is a millisecond more and three tick reads.
    EXPECT_LT(elapsed, 13000u + 4 * (1000u + 3 * kTickReadUs) + 100u) << "and hardly more";
    EXPECT_EQ(LastCommand().command, kOcReadBaseClock);
}

TEST_F(OcMailbox, AnotherMailboxTypeTouchesNoRegister) {
    SimResetCounters();
    uint32_t data = 0, completion = 0x55;
    // The type is checked before anything else happens, so the completion code keeps its old value
    // and means nothing when this status comes back.
    EXPECT_EQ(OcMailboxRead(1, OcCommandWord(kOcReadBaseClock), &data, &completion), kOcMailboxUnsupportedType);
    EXPECT_EQ(OcMailboxWrite(3, OcCommandWord(kOcWriteBaseClock), 1, &completion), kOcMailboxUnsupportedType);
    EXPECT_EQ(OcMailboxPoll(kOcMailboxType), 0u);  // the poll itself does not look at the type
    EXPECT_EQ(Counter("msr_write"), 0u);
    EXPECT_EQ(Counter("mailbox_command"), 0u);
    EXPECT_EQ(completion, 0x55u);
}

TEST_F(OcMailbox, BusyBeforeTheCommandTimesOutAndWritesNothing) {
    SimArmFault(Fault("mailbox_busy"), 0, kForever);
    SimResetCounters();
    // The inner values are ratio, voltage mode, target in millivolts and offset in millivolts; the
    // domain comes last and selects what is read.
    VfItem item{{42, 1, 1100, -20}, 0, kOcDomainCores};
    const VfItem before = item;
    uint32_t completion = 0x33;
    EXPECT_EQ(GetVfItem(&item, &completion), HW_STATUS_TIMEOUT);
    // The poll gives up after a fixed number of passes, one register read each, so a stuck mailbox
    // cannot hang the caller.
    EXPECT_EQ(Counter("msr_read"), kOcMailboxPollPasses);
    EXPECT_EQ(Counter("msr_write"), 0u);
    EXPECT_EQ(std::memcmp(&item, &before, sizeof item), 0);
    EXPECT_EQ(completion, 0x33u);
}

TEST_F(OcMailbox, BusyAfterTheWriteTimesOutWithTheOutputsUntouched) {
    // The first poll finds the mailbox idle; from then on it stays busy.
    SimArmFault(Fault("mailbox_busy"), 1, kForever);
    uint32_t data = 0x1234, completion = 0x33;
    EXPECT_EQ(OcMailboxRead(kOcMailboxType, OcCommandWord(kOcReadBaseClock), &data, &completion), HW_STATUS_TIMEOUT);
    // A timeout does not prove that nothing happened: here the command had already reached the
    // processor, unlike in the test before, where nothing was written.
    EXPECT_EQ(SimOcMailboxLogCount(), 1u) << "the command was issued";
    EXPECT_EQ(data, 0x1234u);
    EXPECT_EQ(completion, 0x33u);
}

TEST_F(OcMailbox, UnstableReadBacksLeaveTheRecordAlone) {
    // Reads that may see the fault: the first poll, the second pass of the second poll, then the
    // two read-backs. A register that stays unsettled never reads the same twice, so the two
    // read-backs disagree however many reads it spoils.
    struct Case {
        uint32_t skip, count;
        uint64_t injected;
    };
    for (const Case c : {Case{2, 1, 1}, Case{3, 1, 1}, Case{2, 2, 2}, Case{0, kForever, 4}}) {
        SCOPED_TRACE(c.skip);
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        SimArmFault(Fault("mailbox_unstable"), c.skip, c.count);
        OcCapability cap{7, 7, 7, 7, kOcDomainCores};
        uint32_t completion = 0x33;
        EXPECT_EQ(GetOcCapability(&cap, &completion), HW_STATUS_INVALID);
        EXPECT_EQ(SimFaultsInjected(Fault("mailbox_unstable")), c.injected);
        EXPECT_EQ(cap.MaxRatio, 7);
        EXPECT_EQ(cap.RatioOcSupported, 7);
        EXPECT_EQ(completion, 0x33u);
        uint32_t data = 0x1234;
        EXPECT_EQ(OcMailboxRead(kOcMailboxType, OcCommandWord(kOcReadBaseClock), &data, &completion),
                  c.count == kForever ? HW_STATUS_INVALID : HW_STATUS_SUCCESS);
        EXPECT_EQ(data, c.count == kForever ? 0x1234u : 100000u);
    }
}

TEST_F(OcMailbox, ARejectedCommandLeavesEveryRecordUnchanged) {
    SimArmFault(Fault("mailbox_reject"), 0, kForever);
    uint32_t completion = 0;
    VfItem vf{{1, 1, 2, 3}, 0, kOcDomainCache};
    // The exchange itself worked, so the status is 0 and only the completion code tells of the
    // refusal. A caller that checks the status alone would take the old record for fresh data.
    EXPECT_EQ(GetVfItem(&vf, &completion), 0u);
    EXPECT_NE(completion, 0u);
    EXPECT_EQ(vf.VfSettings.MaxOcRatio, 1);
    EXPECT_EQ(vf.VfSettings.VoltageTarget, 2);
    OcCapability cap{9, 9, 9, 9, kOcDomainCores};
    completion = 0;
    EXPECT_EQ(GetOcCapability(&cap, &completion), 0u);
    EXPECT_NE(completion, 0u);
    EXPECT_EQ(cap.MaxRatio, 9);
    FivrConfig fivr{5, 5};
    completion = 0;
    EXPECT_EQ(GetFivrConfig(&fivr, &completion), 0u);
    EXPECT_NE(completion, 0u);
    EXPECT_EQ(fivr.FivrFlag2, 5);
    // The raw read still hands back the reply word.
    uint32_t data = 0x1234;
    EXPECT_EQ(OcMailboxRead(kOcMailboxType, OcCommandWord(kOcReadBaseClock), &data, &completion), 0u);
    // Unlike the record readers, the raw read stores its data whatever the completion code says,
    // so 0x1234 is overwritten.
    EXPECT_EQ(data, 0u);
}

TEST_F(OcMailbox, CommandImagesFromRecords) {
    uint8_t image[8];
    // Zero voltages leave just the ratio in bits 0 to 7 and the mode in bit 20: 0x2A | 0x100000 =
    // 0x0010002A. The distinct value 3 shows which byte the record's middle field goes to.
    VfItem zero{{0x2A, 1, 0, 0}, 3, kOcDomainL2};
    BuildOcCommand(zero, kOcWriteVfSettings, image);
    uint32_t data;
    std::memcpy(&data, image, 4);
    EXPECT_EQ(data, 0x0010002Au) << "only the ratio and the mode bit";
    EXPECT_EQ(image[4], kOcWriteVfSettings);
    EXPECT_EQ(image[5], kOcDomainL2);
    EXPECT_EQ(image[6], 3);
    EXPECT_EQ(image[7], 0);

    VfItem minusOne{{0, 0, 1200, -1}, 0, kOcDomainCores};
    BuildOcCommand(minusOne, kOcWriteVfSettings, image);
    std::memcpy(&data, image, 4);
    // The offset takes the top 11 bits, so -1 fills them with ones. The target below it must still
    // read 1229, which shows that the sign does not spill into its neighbours.
    EXPECT_EQ(data >> 21, 0x7FFu);
    EXPECT_EQ((data >> 8) & 0xFFF, 1229u);

    // The same record with a read command gives an empty data word; settings travel only with a
    // write.
    BuildOcCommand(minusOne, kOcReadVfSettings, image);
    std::memcpy(&data, image, 4);
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(image[4], kOcReadVfSettings);

    const uint8_t zeroImage[8] = {};
    for (uint8_t other : {uint8_t{kOcReadCapability}, uint8_t{kOcReadBaseClock}, uint8_t{0xFF}}) {
        // Filled with 0xAA first, so the zero image proves that all eight bytes are cleared when
        // the command does not belong to the record type, not merely left alone.
        std::memset(image, 0xAA, sizeof image);
        BuildOcCommand(minusOne, other, image);
        EXPECT_EQ(std::memcmp(image, zeroImage, 8), 0) << int{other};
    }
    BuildOcCommand(OcCapability{0, 0, 0, 0, kOcDomainGraphics}, kOcReadCapability, image);
    EXPECT_EQ(image[4], kOcReadCapability);
    EXPECT_EQ(image[5], kOcDomainGraphics);
    BuildOcCommand(FivrConfig{3, 1}, kOcWriteFivrConfig, image);
    std::memcpy(&data, image, 4);
    // The first flag goes to bit 2 and the second to bit 3. 3 is cut to its lowest bit, giving 4,
    // and 1 gives 8, which makes 0x0C; unmasked, the 3 would have run into bit 3 by itself.
    EXPECT_EQ(data, 0x0Cu) << "each flag masked to its bit";
}

TEST_F(OcMailbox, SettingsReachTheProcessorAndReadBackInMillivolts) {
    struct Case {
        int16_t offsetMv;
        uint32_t field;
    };
    for (const Case c : {Case{999, 0x3FF}, Case{-999, 0x401}, Case{-1, 0x7FF}, Case{-500, 0x600}}) {
        uint32_t completion = 1;
        EXPECT_EQ(SetVfItem(VfItem{{58, 1, 1200, c.offsetMv}, 0, kOcDomainCores}, &completion), 0u);
        EXPECT_EQ(completion, 0u);
        uint32_t packed = 0;
        ASSERT_EQ(SimCpuVfSettings(kOcDomainCores, &packed), 0);
        // Ratio in bits 0 to 7, target from bit 8, mode at bit 20, offset from bit 21. This
        // compares what the processor holds, so an error that writing and reading share cannot
        // cancel out.
        EXPECT_EQ(packed, 58u | 1229u << 8 | 1u << 20 | c.field << 21) << c.offsetMv;
        // Only the domain is filled in, because it is an input that selects what to read; the
        // settings start at zero and must come from the reply.
        VfItem back{{}, 0, kOcDomainCores};
        EXPECT_EQ(GetVfItem(&back, &completion), 0u);
        EXPECT_EQ(back.VfSettings.MaxOcRatio, 58);
        EXPECT_EQ(back.VfSettings.VoltageTargetMode, 1);
        EXPECT_EQ(back.VfSettings.VoltageTarget, 1200);
        EXPECT_EQ(back.VfSettings.VoltageOffset, c.offsetMv);
    }
    // The simulator keeps the extremes over all writes in the loop, not just the last. 0x3FF is
    // +1023 units, from the +999 mV case, so no round sent a value with the wrong sign.
    EXPECT_EQ(SimCpuLargestVoltageOffset(), 0x3FF);
    EXPECT_EQ(SimCpuSmallestVoltageOffset(), -0x3FF);
}

TEST_F(OcMailbox, FivrFlagsAndCapabilities) {
    uint32_t completion = 1;
    FivrConfig fivr{};
    EXPECT_EQ(GetFivrConfig(&fivr, &completion), 0u);
    EXPECT_EQ(fivr.FivrFlag2, 1);
    EXPECT_EQ(fivr.FivrFlag3, 1);
    // The record is read, changed and written back, so the other flag keeps its value: bit 2 stays
    // and bit 3 clears, leaving 0x4.
    fivr.FivrFlag3 = 0;
    EXPECT_EQ(SetFivrConfig(fivr, &completion), 0u);
    EXPECT_EQ(SimCpuFivrWord(), 0x4u);

    OcCapability cap{0, 0, 0, 0, kOcDomainCache};
    EXPECT_EQ(GetOcCapability(&cap, &completion), 0u);
    EXPECT_EQ(completion, 0u);
    EXPECT_EQ(cap.MaxRatio, 60);
    EXPECT_EQ(cap.RatioOcSupported, 1);
    EXPECT_EQ(cap.DomainId, kOcDomainCache);
    OcCapability none{0, 0, 0, 0, 3};
    // A missing domain is reported like any other refusal, by the completion code with a status of
    // 0.
    EXPECT_EQ(GetOcCapability(&none, &completion), 0u);
    EXPECT_NE(completion, 0u) << "domain 3 does not exist";
}

}  // namespace
