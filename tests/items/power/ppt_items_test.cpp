// The package power items: the optimized limit decided at load, the limits
// set and restored, the limits check and the power reading.
#include "power_fixture.h"

#include <climits>

#include "tests/support/device_accesses.h"

namespace power_test {
namespace {

// The control item and the limit item both end in the same package limit register, so the tests
// act through one and judge by the register, by the stored power-saving byte and by what the items
// then answer. The constructors decide the optimized limit and may program it, so BIOS fields that
// matter to that decision are set in Build's callback, before the items exist. Where nothing may
// be programmed, the register write counter is compared before and after, which also catches a
// write that happens to leave the same limits.
constexpr uint32_t kPowerSavingMode = 19;  // "VARSTORE_OCMR_SETTINGS_AP_DATA_NAME"
constexpr uint32_t kAtomCores = 18;
constexpr uint32_t kBiosPl1 = 0x4B4;  // "VARSTORE_OCMR_SETTINGS_NAME", 0: the BIOS's own
constexpr uint32_t kBiosPl2 = 0x4B8;

uint32_t PowerSavingField() { return Field(kOcmrAp, kOcmrGuid, kPowerSavingMode); }

TEST_F(PowerItems, DefaultBoardRunsTheBiosLimits) {
    EXPECT_EQ(Get(kPptCtrl).value, 0);
    // One number stands for two limits here: the item answers with PL2, while PL1 is 125 W at the
    // same time.
    EXPECT_EQ(Get(kPptLimit).value, 253);
    EXPECT_EQ(Trace().back(), "Get item PL2[W]:253\r\n");
    const ItemStatus flag = Get(kPptPsFlag);
    EXPECT_EQ(flag.status, STATUS_OK);
    EXPECT_EQ(flag.value, 1);
    const auto trace = Trace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
              (std::vector<std::string>{"PP1[W]:125\r\n", "PP2[W]:253\r\n"}));
}

TEST_F(PowerItems, LoadDecidesThePowerSavingStateAndProgramsTheOptimizedLimit) {
    struct Case {
        const char* what;
        const char* profile;
        uint32_t atomCores, generation, biosPl1, biosPl2;
        int32_t control;             // "PPT Ctrl" after load
        uint32_t field, pl1, pl2;    // PowerSavingMode and the limits after load
        bool hidden;
        int32_t psFlag;
    } const cases[] = {
        {"saving at load, 125 W optimized", "k900b-power-saving", 16, 1, 0, 0, 1, 1, 125, 125, false, 1},
        {"saving at load, 80 W optimized", "k900b-power-saving", 12, 1, 0, 0, 1, 1, 80, 80, false, 1},
        {"no row for the processor", "k900b-power-saving", 16, 3, 0, 0, 0, 0, 125, 253, true, 1},
        // PL1 125 W is also the optimized value; PL2 is the BIOS's own
        {"BIOS sets PL1 itself", "k900b-power-saving", 16, 1, 100, 0, 0, 0, 125, 253, false, 1},
        {"BIOS sets PL2 itself", "k900b-power-saving", 16, 1, 0, 200, 0, 0, 125, 253, false, 0},
        {"saving off at load", "k900b", 12, 1, 0, 0, 0, 0, 125, 253, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The callback runs after the board is selected and before the constructors. Set any
        // later, these fields would miss the decision taken at load.
        Build(c.profile, [&] {
            SetField(kOcmrAp, kOcmrGuid, kAtomCores, 1, c.atomCores);
            SetField(kOcmrAp, kOcmrGuid, 16, 1, c.generation);
            SetField(kOcmr, kOcmrGuid, kBiosPl1, 2, c.biosPl1);
            SetField(kOcmr, kOcmrGuid, kBiosPl2, 2, c.biosPl2);
        });
        EXPECT_EQ(Get(kPptCtrl).value, c.control);
        EXPECT_EQ(PowerSavingField(), c.field);
        EXPECT_EQ(Pl1Watts(), c.pl1);
        EXPECT_EQ(Pl2Watts(), c.pl2);
        EXPECT_EQ((Info(kPptCtrl).flags & ITEM_FLAG_HIDDEN) != 0, c.hidden);
        // A limit passes the check if it equals the optimized value, or if it equals the restore
        // limit and the BIOS field for it is 0. With the BIOS's PL2 field at 200, PL2 is 253 W,
        // which is neither the optimized 125 W nor left to the board, so the answer is 0. With 12
        // atom cores and saving off, 125 W and 253 W are both restore limits and both fields are
        // 0, so it is 1.
        EXPECT_EQ(Get(kPptPsFlag).value, c.psFlag);
    }
}

TEST_F(PowerItems, ControlSwitchesBetweenTheOptimizedAndTheBiosLimits) {
    Build("k900b", [] { SetField(kOcmrAp, kOcmrGuid, kAtomCores, 1, 12); });  // 80 W optimized
    EXPECT_EQ(Set(kPptCtrl, 1, 0).status, STATUS_OK) << "programmed whatever the operation";
    EXPECT_EQ(PowerSavingField(), 1u);
    EXPECT_EQ(Pl1Watts(), 80u);
    EXPECT_EQ(Pl2Watts(), 80u);
    EXPECT_EQ(Get(kPptCtrl).value, 1);
    EXPECT_EQ(Get(kPptPsFlag).value, 1);

    EXPECT_EQ(Set(kPptCtrl, 0).status, STATUS_OK);
    EXPECT_EQ(PowerSavingField(), 0u);
    EXPECT_EQ(Pl1Watts(), 125u);
    EXPECT_EQ(Pl2Watts(), 253u);

    const uint64_t writes = Counter("msr_write");
    EXPECT_EQ(Set(kPptCtrl, 2).status, STATUS_FAILED) << "neither on nor off";
    EXPECT_EQ(PowerSavingField(), 0u);
    EXPECT_EQ(Counter("msr_write"), writes) << "the limits stay";
}

// Limits the BIOS locked are never reported as set: no write the processor would refuse, and a
// failed status from the limit item and from the switch that programs it.
TEST_F(PowerItems, LockedLimitsAreRefusedNotReportedAsProgrammed) {
    Build("k900b-limits-locked", [] { SetField(kOcmrAp, kOcmrGuid, kAtomCores, 1, 12); });  // 80 W optimized
    const uint64_t writes = Counter("msr_write");
    EXPECT_EQ(Set(kPptLimit, 95, 0).status, STATUS_FAILED);
    EXPECT_EQ(Set(kPptLimit, 0, 0).status, STATUS_FAILED) << "the BIOS's own limits cannot be restored either";
    EXPECT_EQ(Set(kPptCtrl, 1, 0).status, STATUS_FAILED);
    EXPECT_EQ(Set(kPptCtrl, 0).status, STATUS_FAILED);
    EXPECT_EQ(Counter("msr_write"), writes);
    EXPECT_EQ(Pl1Watts(), 125u);
    EXPECT_EQ(Pl2Watts(), 253u);
    EXPECT_EQ(PowerSavingField(), 0u) << "the switch's state is still stored";
}

TEST_F(PowerItems, ControlWithoutAnOptimizedLimitStoresTheStateOnly) {
    Build("k900b-cpu-gen3");
    const uint64_t writes = Counter("msr_write");
    // Success here means that the state was stored. There is no optimized limit to program on this
    // processor, so the register is left alone.
    EXPECT_EQ(Set(kPptCtrl, 1).status, STATUS_OK);
    EXPECT_EQ(PowerSavingField(), 1u);
    EXPECT_EQ(Get(kPptCtrl).value, 1);
    EXPECT_EQ(Counter("msr_write"), writes);
    EXPECT_EQ(Pl1Watts(), 125u);
}

TEST_F(PowerItems, LimitSetsBothLimitsWithinTheProcessorsRange) {
    struct Case {
        int32_t value;
        uint32_t pl1, pl2;
    } const cases[] = {
        {0, 125, 253},  // the BIOS's restore limits
        {95, 95, 95},
        {40, 50, 50},  // the processor's minimum
        {4095, 4095, 4095},  // the last the item offers, also the cap (0x7FFF eighths of a watt)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Build("k900b");
        Set(kPptLimit, 30);
        EXPECT_EQ(Set(kPptLimit, c.value, 0).status, STATUS_OK);
        EXPECT_EQ(Pl1Watts(), c.pl1);
        EXPECT_EQ(Pl2Watts(), c.pl2);
        EXPECT_EQ(Get(kPptLimit).value, static_cast<int32_t>(c.pl2));
    }
}

// A value outside an item's range is refused before any register or BIOS
// field is touched: no clamp of a negative or too large request to the cap.
TEST_F(PowerItems, AValueOutsideTheRangeIsRefusedBeforeAnyAccess) {
    struct Case {
        ItemId id;
        int32_t value;
        bool accepted;
    };
    const int32_t powerLast = 4095000 / 100;
    const Case cases[] = {
        {kPptCtrl, 0, true},          {kPptCtrl, 1, true},          {kPptCtrl, 2, false},
        {kPptCtrl, -1, false},        {kPptCtrl, INT32_MIN, false}, {kPptCtrl, 0x100, false},
        {kPptLimit, 0, true},         {kPptLimit, 4095, true},      {kPptLimit, 4096, false},
        {kPptLimit, -1, false},       {kPptLimit, INT32_MIN, false}, {kPptLimit, INT32_MAX, false},
        {kPptLimit, 8192, false},  // 8192 x 8 would wrap to 0 in 16 bits
        {kPptValue, 0, true},         {kPptValue, powerLast, true}, {kPptValue, powerLast + 1, false},
        {kPptValue, -1, false},       {kPptValue, INT32_MIN, false},
        {kPptPsFlag, 0, true},        {kPptPsFlag, 1, true},        {kPptPsFlag, 2, false},
        {kPptPsFlag, -1, false},      {kPptPsFlag, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " " << c.value);
        // 80 W optimized, so that "PPT Ctrl" 1 programs the limits too.
        Build("k900b", [] { SetField(kOcmrAp, kOcmrGuid, kAtomCores, 1, 12); });
        Set(kPptLimit, 95);
        const uint64_t limits = SimReadMsr(0x610);
        SimResetCounters();
        EXPECT_EQ(Set(c.id, c.value, OP_STORE | OP_APPLY).status, c.accepted ? STATUS_OK : STATUS_FAILED);
        if (c.accepted) continue;
        EXPECT_EQ(test_support::DeviceAccessCount(), 0u);
        EXPECT_EQ(SimReadMsr(0x610), limits);
        EXPECT_EQ(PowerSavingField(), 0u);
    }
}

// With neither restore limit known, 0 leaves the limits alone instead of
// throttling the package to the processor's minimum.
TEST_F(PowerItems, ZeroRestoresOnlyLimitsTheBiosNamed) {
    Build("k900b-no-restore-limits");
    Set(kPptLimit, 95);
    // Setting either item to 0 asks for the restore limits, so both have to cope when there are
    // none. The 95 W set beforehand must survive both.
    for (const ItemId id : {kPptLimit, kPptCtrl}) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        const uint64_t writes = Counter("msr_write");
        EXPECT_EQ(Set(id, 0).status, STATUS_OK);
        EXPECT_EQ(Counter("msr_write"), writes);
        EXPECT_EQ(Pl1Watts(), 95u);
        EXPECT_EQ(Pl2Watts(), 95u);
    }
}

TEST_F(PowerItems, LimitsCheckNeedsTheBiosToLeaveALimitToTheBoard) {
    // 80 W optimized; the BIOS sets its own PL1, so power saving is off and the BIOS limits run.
    Build("k900b", [] {
        SetField(kOcmrAp, kOcmrGuid, kAtomCores, 1, 12);
        SetField(kOcmr, kOcmrGuid, kBiosPl1, 2, 100);
    });
    ASSERT_EQ(Pl1Watts(), 125u);
    EXPECT_EQ(Get(kPptPsFlag).value, 0) << "PL1 is the restore limit, but the BIOS overrides it";
    // Now the limits match the optimized 80 W, so it no longer matters that the BIOS sets PL1
    // itself. At 90 W they match neither the optimized nor the restore limits, and the check fails
    // again.
    Set(kPptLimit, 80);
    EXPECT_EQ(Get(kPptPsFlag).value, 1) << "both at the optimized limit";
    Set(kPptLimit, 90);
    EXPECT_EQ(Get(kPptPsFlag).value, 0);
}

// The reading is in tenths of a watt, so 65000 mW gives 650. The first call has no earlier energy
// sample to compare with and must wait at least a second of virtual time to get one.
TEST_F(PowerItems, PowerReadingSleepsOnceThenMeasuresSinceTheLastReading) {
    SimSetPackagePowerMilliwatts(65000);
    const uint64_t start = SimVirtualTimeUs();
    ItemStatus s = Get(kPptValue);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(s.value, 650);
    EXPECT_EQ(Counter("sleep"), 1u);
    EXPECT_GE(SimVirtualTimeUs() - start, 1000000u);

    SimSetPackagePowerMilliwatts(80000);
    sim::Board::Instance().Sleep(2000);
    s = Get(kPptValue);
    // The span measured starts at the previous reading. If it reached back to the first sample,
    // the time spent at 65 W would pull the result well below 800.
    EXPECT_NEAR(s.value, 800, 1);
    EXPECT_EQ(Counter("sleep"), 2u) << "the test's own sleep only";
}

TEST_F(PowerItems, ProcessorsWithoutAUsablePowerUnit) {
    for (const char* profile : {"k900b-power-unit-0", "k900b-power-unit-8"}) {
        SCOPED_TRACE(profile);
        Build(profile);
        EXPECT_EQ(Get(kPptLimit).value, 0);
        // The watt helpers assume units of 1/8 W and would mislead on these profiles, so the write
        // counter shows that the set was accepted without programming anything.
        const uint64_t writes = Counter("msr_write");
        EXPECT_EQ(Set(kPptLimit, 95).status, STATUS_OK);
        EXPECT_EQ(Counter("msr_write"), writes);
        SimSetPackagePowerMilliwatts(65000);
        EXPECT_EQ(Get(kPptValue).value, 650) << "the energy unit still serves";
    }
}

TEST_F(PowerItems, LockedProcessorGetsItsOwnOptimizedLimit) {
    // Power saving is already on when the items are created, so the 65 W limit is programmed at
    // load and no item is set in this test.
    Build("k900b-locked-65w", [] { SetField(kOcmrAp, kOcmrGuid, kPowerSavingMode, 1, 1); });
    EXPECT_EQ(Get(kPptCtrl).value, 1);
    EXPECT_EQ(Pl1Watts(), 65u);
    EXPECT_EQ(Pl2Watts(), 65u);
}

}  // namespace
}  // namespace power_test
