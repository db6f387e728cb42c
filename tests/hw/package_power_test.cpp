// Package power registers: limits, TDP, optimized limits and power samples
// against the simulated processor, and the processor's energy counter itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/package_power.h"
#include "sim/core/board.h"
#include "sim/control.h"
#include "tests/support/board_probes.h"

using namespace hw;

namespace {

using test_support::Counter;

// Builds the unit register: power unit in the low bits, energy unit from bit 8, and a fixed 10
// from bit 16. Each unit is an exponent, so power unit 3 means eighths of a watt and energy unit
// 14 means 1/16384 of a joule. Units(3) is 0xA0E03.
constexpr uint64_t Units(uint32_t powerUnit, uint32_t energyUnit = 14) {
    return 10ull << 16 | uint64_t{energyUnit} << 8 | powerUnit;
}
// All three fields are raw counts in the power unit, not watts: with unit 3, a TDP of 1000 is 125
// W. Values are widened before the shift, since shifting a 32-bit number by 32 is undefined.
constexpr uint64_t Info(uint32_t tdp, uint32_t minimum, uint32_t maximum) {
    return tdp | uint64_t{minimum} << 16 | uint64_t{maximum} << 32;
}
// The first limit takes the low half and the second the high half. The enable bit, bit 15 of each
// half, is left to the caller, who adds 0x8000 where it is wanted.
constexpr uint64_t Limits(uint32_t pl1, uint32_t pl2) { return pl1 | uint64_t{pl2} << 32; }

// The flex ratio register of another processor, with the overclocking bins it reports.
class FlexRatio : public sim::MsrDevice {
public:
    // The bin count sits from bit 17 up, where the code under test looks for it. Writes are
    // ignored, so the count stays fixed for the whole case.
    explicit FlexRatio(uint32_t bins) : value_(uint64_t{bins} << 17) {}
    uint64_t Read(uint32_t) override { return value_; }
    void Write(uint32_t, uint64_t) override {}

private:
    uint64_t value_;
};

class PackagePower : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
    static std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
        return lines;
    }
    // The board's clock on a millisecond boundary, so the next tick count is known.
    static uint32_t AlignToTick() {
        sim::Board& b = sim::Board::Instance();
        // On a boundary already, this moves a full millisecond on, which does no harm. From 12345
        // us it advances 655 us to 13000 us and returns tick 13.
        b.Advance(1000 - b.NowUs() % 1000);
        return static_cast<uint32_t>(b.NowUs() / 1000);
    }
};

TEST_F(PackagePower, ReadLimitsDividesByThePowerFactorOrAnswersZero) {
    // Fields are divided by two to the power unit, and the fraction is dropped: 1000 / 8 = 125, 5
    // / 2 = 2, 32767 / 128 = 255. Units 0, 8 and 15 give no usable factor, and both limits then
    // read 0.
    struct Case {
        uint32_t powerUnit, pl1Field, pl2Field;
        int32_t pl1, pl2;
    } const cases[] = {
        {3, 1000, 1600, 125, 200}, {1, 3, 5, 1, 2}, {7, 0x7FFF, 128, 255, 1},
        {0, 1000, 1600, 0, 0},     {8, 1000, 1600, 0, 0}, {15, 1000, 1600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.powerUnit);
        SimSetPackagePowerUnits(Units(c.powerUnit));
        SimWriteMsr(MSR_PKG_POWER_LIMIT, Limits(c.pl1Field, c.pl2Field));
        // -1 shows that the zeros for an unusable unit are really written, not left from before.
        int32_t pl1 = -1, pl2 = -1;
        ReadPackagePowerLimits(&pl1, &pl2);
        EXPECT_EQ(pl1, c.pl1);
        EXPECT_EQ(pl2, c.pl2);
    }
}

TEST_F(PackagePower, ReadLimitsTracesEachStep) {
    // The enable bits are set here, yet the trace must show 1000 and 1600, so they are masked off
    // before the division.
    SimWriteMsr(MSR_PKG_POWER_LIMIT, Limits(1000 | 0x8000, 1600 | 0x8000));
    SimClearTrace();
    int32_t pl1 = 0, pl2 = 0;
    ReadPackagePowerLimits(&pl1, &pl2);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"PowerUnit1:3\r\n", "PowerUnit2:8\r\n", "PowerLimitInteger1:1000\r\n",
                                                 "PowerLimitInteger2:125\r\n", "PowerLimitInteger3:1600\r\n",
                                                 "PowerLimitInteger4:200\r\n"}));
    // With no power factor the function stops after tracing the unit and the factor; no limit
    // lines follow.
    SimSetPackagePowerUnits(Units(0));
    SimClearTrace();
    ReadPackagePowerLimits(&pl1, &pl2);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"PowerUnit1:0\r\n", "PowerUnit2:0\r\n"}));
}

TEST_F(PackagePower, WriteLimitsClampsToTheProcessorsRangeAndEnablesBoth) {
    constexpr uint32_t kNoWrite = 0xFFFFFFFF;
    struct Case {
        uint32_t powerUnit, minimum, maximum, p1, p2;
        // Requests are in watts and are multiplied by the factor before clamping: 65 W is 520 at
        // unit 3, and 40 W is 320, which is raised to the minimum of 400. A maximum of 0 means the
        // processor states none, so only the 15-bit field limits the value. 8192 W is 65536, which
        // would wrap to 0 in 16 bits and throttle the processor instead of freeing it.
        uint32_t field1, field2;  // kNoWrite: the register keeps what it held
    } const cases[] = {
        {3, 400, 0, 65, 65, 520, 520},
        {3, 400, 0, 300, 300, 2400, 2400},
        {3, 400, 0, 40, 40, 400, 400},
        {3, 0, 1000, 200, 200, 1000, 1000},
        {3, 400, 1000, 65, 200, 520, 1000},
        {3, 0, 0, 0, 0, 0, 0},
        // requests past what 16 bits hold: the cap, not a wrapped small limit
        {3, 400, 0, 8192, 8192, 0x7FFF, 0x7FFF},
        {3, 400, 1000, 0xFFFFFFFF, 0x80000000, 1000, 1000},
        {7, 400, 0, 512, 512, 0x7FFF, 0x7FFF},
        // no power factor: nothing written
        {0, 400, 0, 65, 65, kNoWrite, kNoWrite},
        {8, 400, 0, 65, 65, kNoWrite, kNoWrite},
    };
    constexpr uint64_t kOtherBits = 0x6Eull << 17 | 1ull << 16 | (0x21ull << 17) << 32;  // time windows, clamp
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "PU " << c.powerUnit << " " << c.p1 << "/" << c.p2);
        SimSetPackagePowerUnits(Units(c.powerUnit));
        SimSetPackagePowerInfo(Info(1000, c.minimum, c.maximum));
        // The old limits have their enable bits clear, so finding them set afterwards shows that
        // the function turned them on.
        const uint64_t before = kOtherBits | Limits(123, 456);
        SimWriteMsr(MSR_PKG_POWER_LIMIT, before);
        // Taken after the test's own register writes, so the later comparison counts only those of
        // the function.
        const uint64_t writes = Counter("msr_write");
        WritePackagePowerLimits(&c.p1, &c.p2);
        const uint64_t after = SimReadMsr(MSR_PKG_POWER_LIMIT);
        if (c.field1 == kNoWrite) {
            EXPECT_EQ(after, before);
            // An unchanged register alone could also come from writing the old value back; the
            // counter rules that out.
            EXPECT_EQ(Counter("msr_write"), writes);
            continue;
        }
        EXPECT_EQ(after & 0x7FFF, c.field1);
        EXPECT_EQ((after >> 32) & 0x7FFF, c.field2);
        EXPECT_EQ(after & (1ull << 15 | 1ull << 47), 1ull << 15 | 1ull << 47) << "both limits enabled";
        // The mask leaves out the low 16 bits of each half, the limit with its enable bit.
        // Everything else must pass through the read, change and write untouched.
        EXPECT_EQ(after & ~0x0000FFFF0000FFFFull, kOtherBits) << "every other bit as read";
        EXPECT_EQ(SimCpuRefusedMsrWrites(), 0u);
    }
}

TEST_F(PackagePower, TheProcessorHoldsALockedLimitRegister) {
    ASSERT_EQ(SimSelectBoard("k900b-limits-locked"), 0);
    const uint64_t before = SimReadMsr(MSR_PKG_POWER_LIMIT);
    const uint32_t watts = 95;
    // The false return is how a caller learns that the request had no effect. The lock has to be
    // noticed before writing, because an attempted write would show in the refusal count below.
    EXPECT_FALSE(WritePackagePowerLimits(&watts, &watts)) << "a locked register is not programmed";
    EXPECT_EQ(SimReadMsr(MSR_PKG_POWER_LIMIT), before);
    EXPECT_EQ(SimCpuRefusedMsrWrites(), 0u) << "no write the processor would refuse";
    EXPECT_EQ(SimPackagePl1InForceMilliwatts(), 125000u) << "the BIOS's limits stay in force";
}

TEST_F(PackagePower, LimitsInForceAreTheProgrammedOnesWithinTheProcessorsRange) {
    SimSetPackagePowerInfo(Info(1000, 400, 1600));  // 50 W to 200 W
    const uint32_t low = 20, high = 250;
    // At unit 3, 20 W is 160 and 250 W is 2000. The register accepts both, but the processor
    // applies 400 and 1600, its own range, so what is read back can differ from what is in force.
    SimWriteMsr(MSR_PKG_POWER_LIMIT, Limits(low * 8 | 0x8000, high * 8 | 0x8000));
    EXPECT_EQ(SimPackagePl1InForceMilliwatts(), 50000u);
    EXPECT_EQ(SimPackagePl2InForceMilliwatts(), 200000u);
    // 800 would be 100 W, but a limit without its enable bit is not in force and reports 0.
    SimWriteMsr(MSR_PKG_POWER_LIMIT, Limits(800, 800));  // enable bits clear
    EXPECT_EQ(SimPackagePl1InForceMilliwatts(), 0u);
}

TEST_F(PackagePower, TdpInWattsAndNoDivisionWithoutAPowerFactor) {
    struct Case {
        uint32_t powerUnit, field;
        int16_t tdp;
    } const cases[] = {{3, 1000, 125}, {3, 1007, 125}, {1, 130, 65}, {0, 65, 65}, {8, 1000, 0}, {15, 1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.powerUnit);
        SimSetPackagePowerUnits(Units(c.powerUnit));
        SimSetPackagePowerInfo(Info(c.field, 0, 0));
        EXPECT_EQ(ReadPackageTdp(), c.tdp);
    }
}

TEST_F(PackagePower, DefaultProcessorsReportTheirTdp) {
    EXPECT_EQ(ReadPackageTdp(), 125);
    ASSERT_EQ(SimSelectBoard("k900b-locked-65w"), 0);
    EXPECT_EQ(ReadPackageTdp(), 65);
    ASSERT_EQ(SimSelectBoard("k900b-power-unit-8"), 0);
    EXPECT_EQ(ReadPackageTdp(), 0);
}

TEST_F(PackagePower, OptimizedLimitPerProcessorRow) {
    // A value that no row yields, so it shows that the output is left alone when nothing matches.
    // The caller therefore has to set a default before the call.
    constexpr int32_t kUnchanged = -7;
    struct Case {
        uint32_t bins, generation;
        uint8_t refresh;
        uint32_t pCores, eCores, tdp;
        int32_t expected;
    } const cases[] = {
        // unlocked, refresh
        {7, 1, 1, 8, 16, 125, 125}, {7, 1, 1, 8, 12, 125, 80}, {7, 2, 1, 6, 8, 125, 80},
        // unlocked, no refresh (any refresh byte but 1)
        {7, 1, 0, 8, 16, 125, 70}, {7, 1, 0, 8, 8, 125, 80}, {7, 2, 2, 6, 8, 125, 70},
        // locked (fewer than 7 bins), refresh
        {0, 1, 1, 8, 16, 65, 65}, {0, 1, 1, 8, 12, 65, 65}, {6, 1, 1, 6, 8, 65, 65}, {0, 2, 1, 6, 4, 65, 65},
        {0, 1, 1, 4, 0, 60, 50},  {0, 1, 1, 4, 0, 58, 50},
        // locked, no refresh
        {0, 1, 0, 8, 16, 65, 55}, {0, 1, 0, 8, 8, 65, 55}, {0, 1, 0, 6, 8, 65, 55}, {0, 1, 0, 6, 4, 65, 55},
        // no row: generation, configuration or TDP the board does not know
        {7, 3, 1, 8, 16, 125, kUnchanged}, {7, 0, 1, 8, 16, 125, kUnchanged}, {7, 1, 1, 8, 16, 65, kUnchanged},
        {7, 1, 0, 8, 12, 125, kUnchanged}, {0, 1, 1, 8, 16, 125, kUnchanged}, {0, 1, 0, 4, 0, 60, kUnchanged},
    };
    for (const Case& c : cases) {
        // The plus sign turns the byte into an int; otherwise the stream would print it as a
        // character.
        SCOPED_TRACE(testing::Message() << "bins " << c.bins << " gen " << c.generation << " refresh " << +c.refresh
                                        << " " << c.pCores << "/" << c.eCores << "/" << c.tdp);
        // Selected again for each case, because the last round ended with a board reset.
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        FlexRatio flex(c.bins);
        // The board is given a pointer to a local object, so the reset at the end of the round
        // must come before flex goes out of scope. The check in between is an EXPECT, which does
        // not leave the loop early.
        sim::Board::Instance().Msrs().Attach(MSR_FLEX_RATIO, &flex);
        int32_t out = kUnchanged;
        GetCtdpOptimizeValue(c.generation, c.refresh, c.pCores, c.eCores, c.tdp, &out);
        EXPECT_EQ(out, c.expected);
        sim::Board::Instance().Reset();  // the board forgets the test's register
    }
}

TEST_F(PackagePower, FirstSampleMeasuresOverOneSecondOfSleep) {
    SimSetPackagePowerMilliwatts(65000);
    // An empty state has no earlier reading to subtract, so the first call takes one, sleeps a
    // second and takes another. Results are in tenths of a watt: 65000 mW reads as 650.
    PackagePowerSample state;
    const uint64_t start = SimVirtualTimeUs();
    const uint64_t sleeps = Counter("sleep");
    EXPECT_EQ(SamplePackagePower(&state), 650);
    EXPECT_EQ(Counter("sleep"), sleeps + 1);
    EXPECT_GE(SimVirtualTimeUs() - start, 1000000u);
    EXPECT_LT(SimVirtualTimeUs() - start, 1001000u);
    EXPECT_NE(state.PrevData, 0u);
    EXPECT_NE(state.PrevCount, 0u);
    EXPECT_EQ(state.lastPower, 650);

    // Later samples measure over the time since, without sleeping.
    SimSetPackagePowerMilliwatts(80000);
    sim::Board::Instance().Sleep(2000);
    // Time is counted in whole milliseconds and the divisions drop fractions, so the result may be
    // off by a tenth of a watt.
    EXPECT_NEAR(SamplePackagePower(&state), 800, 1);
    EXPECT_EQ(Counter("sleep"), sleeps + 2) << "only the test's own sleep";
}

TEST_F(PackagePower, SampleArithmeticOverKnownIntervals) {
    // The counter difference times 10, divided by two to the energy unit, gives tenths of a joule;
    // scaled to one second it gives tenths of a watt. 2621440 * 10 / 16384 = 1600, over 2 s is
    // 800. Across the wrap, 0x10000 - 0xFFFFF000 is 69632 counts in unsigned arithmetic, giving
    // 42. The last row comes to about 2.6e9, beyond a signed 32-bit result, so it is held at the
    // maximum.
    struct Case {
        const char* what;
        uint32_t prevData, counter, energyUnit, elapsedMs;
        int32_t expected;
    } const cases[] = {
        {"80.0 W over 2000 ms", 1000, 1000 + 2621440, 14, 2000, 800},
        {"counter wrapped", 0xFFFFF000, 0x00010000, 14, 1000, 42},
        {"energy unit 0: no factor", 1000, 5000, 0, 1000, 0},
        {"energy unit 16: no factor", 1000, 5000, 16, 1000, 0},
        {"energy unit 1", 1000, 1100, 1, 1000, 500},
        {"a jump within 1 ms reads as the largest power", 1, 0xFFFFFFFF, 14, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimSetPackagePowerMilliwatts(0);  // the counter stays where the test puts it
        SimSetPackagePowerUnits(Units(3, c.energyUnit));
        SimSetPackageEnergyCounter(c.counter);
        const uint32_t tick = AlignToTick();
        // Previous counter, previous tick and last result. Early in a board's life the tick can be
        // smaller than the interval; the unsigned subtraction then wraps, and the function's own
        // subtraction undoes it.
        PackagePowerSample state{c.prevData, tick - c.elapsedMs, 333};
        EXPECT_EQ(SamplePackagePower(&state), c.expected);
        EXPECT_EQ(state.PrevData, c.counter);
        EXPECT_EQ(state.PrevCount, tick);
        // A result of 0 does not replace the last power, but the counter and tick still move on,
        // so the next sample starts from here.
        EXPECT_EQ(state.lastPower, c.expected == 0 ? 333 : c.expected);
    }
}

TEST_F(PackagePower, SampleTracesEachStep) {
    SimSetPackagePowerMilliwatts(0);
    SimSetPackageEnergyCounter(1000 + 2621440);
    // Brings the tick well past 2000, so that the previous count in the expected text does not
    // wrap. With the power at 0 the energy counter does not move meanwhile.
    sim::Board::Instance().Sleep(10000);
    const uint32_t tick = AlignToTick();
    PackagePowerSample state{1000, tick - 2000, 0};
    SimClearTrace();
    SamplePackagePower(&state);
    const std::string t = std::to_string(tick);
    // The steps in order: times 10, divided by 16384, then scaled by the 2000 ms. The last line
    // says [W], but the 800 is in tenths, 80.0 W.
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "PrevData:1000\r\n", "PrevCount:" + std::to_string(tick - 2000) + "\r\n",
                           "Data:2622440\r\n", "TickCount:" + t + "\r\n", "DelayTime:2000\r\n",
                           "EnergyInterval:2621440\r\n", "PowerUnit:16384\r\n", "EnergyInterval2:26214400\r\n",
                           "EnergyInterval3:1600\r\n", "Get item PPT Value[W]:800\r\n"}));
}

TEST_F(PackagePower, SampleWithinTheSameTickAnswersTheLastResult) {
    SimSetPackageEnergyCounter(50000);
    const uint32_t tick = AlignToTick();
    PackagePowerSample state{1000, tick, 777};
    const uint64_t unitReads = Counter("msr_read");
    // No time has passed, so there is nothing to divide by and the stored result is returned. The
    // previous counter is kept too, which leaves the energy used so far to be counted in the next
    // sample.
    EXPECT_EQ(SamplePackagePower(&state), 777);
    EXPECT_EQ(Counter("msr_read"), unitReads + 1) << "the energy counter only";
    EXPECT_EQ(state.PrevData, 1000u);
    EXPECT_EQ(state.PrevCount, tick);
}

// A counter that reads 0 looks like "no sample yet": every sample is a first one.
TEST_F(PackagePower, StuckCounterSleepsOnEverySampleAndReadsZero) {
    ASSERT_EQ(SimSelectBoard("k900b-energy-stuck"), 0);
    PackagePowerSample state;
    for (int i = 0; i < 2; ++i) {
        const uint64_t sleeps = Counter("sleep");
        EXPECT_EQ(SamplePackagePower(&state), 0);
        EXPECT_EQ(Counter("sleep"), sleeps + 1);
        // The stored reading stays 0, which is what makes the next round sleep again.
        EXPECT_EQ(state.PrevData, 0u);
    }
}

TEST_F(PackagePower, EnergyCounterAdvancesWithTheBoardsClockAndWraps) {
    SimSetPackagePowerMilliwatts(1000);  // 16384 counts a second at the default unit
    SimSetPackageEnergyCounter(0xFFFFFFF0);
    sim::Board::Instance().Sleep(1000);
    // The counter starts 16 short of wrapping, so 16384 counts later it stands at 16368.
    EXPECT_EQ(SimReadMsr(MSR_PKG_ENERGY_STATUS), 16384u - 16);
    SimSetPackagePowerMilliwatts(125000);
    sim::Board::Instance().Sleep(3600 * 1000);  // an hour at 125 W: 7.37e9 counts, wrapped once
    // Continues from the 16368 above. The sum is formed in 64 bits and then cut to 32, which drops
    // the one full turn just as the register does.
    EXPECT_EQ(SimReadMsr(MSR_PKG_ENERGY_STATUS), static_cast<uint32_t>(16368 + 125ull * 16384 * 3600));
    SimWriteMsr(MSR_PKG_ENERGY_STATUS, 5);
    EXPECT_EQ(SimCpuRefusedMsrWrites(), 1u) << "the counter is read-only";
}

}  // namespace
