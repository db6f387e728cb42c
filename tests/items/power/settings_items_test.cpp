// The switches of groups 0x09 and 0x0B: BIOS fields they write, the order they
// write them in, and what they answer.
#include "power_fixture.h"

namespace power_test {
namespace {

// Drives the switch items through Get and Set on a simulated board and checks the BIOS fields
// behind them, the answers and the traces. The "smi" counter stands for BIOS traffic: a rise
// measures writes with their read-backs, and no rise shows that a request was ignored or answered
// from a cache. SetUp builds a fresh default board for each test, and some cases rebuild it so
// that no cached value carries over. Where the order of writes matters, recording items take over
// the slots of the driven switches. One table of switch fields serves both the test of the values
// written and the test of their order.
constexpr const char* kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";
constexpr const char* kCpuSetupGuid = "B08F97FF-E6E8-4193-A997-5E9E9B0ADB32";
constexpr const char* kPchSetupGuid = "4570B7F1-ADE8-4943-8DC3-406472842384";
constexpr const char* kSaSetupGuid = "72C5E28C-7783-43A1-8767-FAD73FCCAFA4";

constexpr ItemId kCustomRatio = 0x09060001;
constexpr ItemId kOcProfile = 0x09080000;
constexpr ItemId kSystemPerformance = 0x0B060001;
// These two are also the second and third rows of kPowerSaveFields, and the pair from which
// kPowerSave works out its own answer.
constexpr ItemId kCStates = 0x0B070061;
constexpr ItemId kPackageCStateLimit = 0x0B070062;

TEST_F(PowerItems, CustomRatioAnswersTwoAndNeverWrites255) {
    SetField(kOcmr, kOcmrGuid, 0x37, 1, 0);
    // The second pass shows that the answer stays the same on a repeated read. The 2 does not come
    // from the field, which holds 0 here and 3 at the end of the test.
    for (int i = 0; i < 2; ++i) {
        const ItemStatus s = Get(kCustomRatio);
        EXPECT_EQ(s.status, STATUS_OK) << "no default flag, though the field holds the default 0";
        EXPECT_EQ(s.value, 2);
    }
    const uint64_t smis = Counter("smi");
    EXPECT_EQ(Set(kCustomRatio, 255).status, STATUS_OK);
    EXPECT_EQ(Counter("smi"), smis) << "255 is never written";
    EXPECT_EQ(Set(kCustomRatio, 3).status, STATUS_OK);
    EXPECT_EQ(Field(kOcmr, kOcmrGuid, 0x37), 3u);
    EXPECT_EQ(Get(kCustomRatio).value, 2);
}

TEST_F(PowerItems, OverclockingModeIsTheFieldWithoutTheDefaultFlag) {
    EXPECT_EQ(Get(kOcProfile).status, STATUS_OK);
    EXPECT_EQ(Get(kOcProfile).value, 0);
    EXPECT_EQ(Set(kOcProfile, 5).status, STATUS_OK);
    EXPECT_EQ(Field(kOcmr, kOcmrGuid, 0), 5u);
    EXPECT_EQ(Get(kOcProfile).value, 5);
    // The count covers indexes 0 to 5 including the unlabelled one, so code that walks the options
    // must accept a null label in the middle of the list.
    EXPECT_EQ(Info(kOcProfile).count, 6);
    EXPECT_STREQ(Info(kOcProfile).options[5], "Memory EPP");
    EXPECT_EQ(Info(kOcProfile).options[2], nullptr) << "index 2 has no label";
}

// The low four bits of the value are the number, and the flag is 1 only when that number is 0:
// 0x12 gives 2 and 0, 0x10 gives 0 and 1, and -1 gives 0xF and 0. The flag is stored second
// through the same record, so the caller finds the flag in `value`, not its own request. Without
// OP_STORE the record and both fields stay as they were.
TEST_F(PowerItems, TurboProfileWritesTheNumberThenItsZeroFlagOnTheCallersRecord) {
    struct Case {
        int32_t value;
        uint32_t operation;
        bool writes;
        uint32_t number, zero;  // fields 0x32 and 0x33 afterwards
        int32_t callerValue;    // what the caller finds in `value`
    } const cases[] = {
        {0x12, OP_STORE, true, 2, 0, 0},
        {0x10, OP_STORE, true, 0, 1, 1},
        {0x1F, OP_STORE | OP_APPLY, true, 0xF, 0, 0},
        {-1, OP_STORE, true, 0xF, 0, 0},
        {0x12, 0, false, 0xAA, 0xBB, 0x12},
        {0x12, OP_APPLY, false, 0xAA, 0xBB, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " op " << c.operation);
        Build("k900b", [] {
            // 0xAA and 0xBB are values the item cannot produce, so a field left alone is told
            // apart from one that was rewritten.
            SetField(kOcmr, kOcmrGuid, 0x32, 1, 0xAA);
            SetField(kOcmr, kOcmrGuid, 0x33, 1, 0xBB);
        });
        ItemStatus s{};
        s.value = c.value;
        s.operation = c.operation;
        GuardedSetItem(&Item(kTurboProfile), &s);
        EXPECT_EQ(s.status, STATUS_OK);
        EXPECT_EQ(s.value, c.callerValue);
        // Two writes, each read back; one of the two fields gets 0, read back twice.
        EXPECT_EQ(Counter("smi"), c.writes ? 5u : 0u);
        EXPECT_EQ(Field(kOcmr, kOcmrGuid, 0x32), c.number);
        EXPECT_EQ(Field(kOcmr, kOcmrGuid, 0x33), c.zero);
        EXPECT_EQ(Get(kTurboProfile).value, 1) << "answers profile 1 whatever was set";
    }
}

TEST_F(PowerItems, TurboProfileOrderAndTrace) {
    SlotRecorder recorder({0x0B24FF00, 0x0B24FF16});
    Set(kTurboProfile, 0x13);
    EXPECT_EQ(recorder.log, (std::vector<std::pair<ItemId, int32_t>>{{0x0B24FF00, 3}, {0x0B24FF16, 0}}));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"C_TURBO_PROFILE::SetItem\r\n",
                                                 "apply TURBO_PROFILE_SETTINGS Done\r\n"}));
    SimClearTrace();
    Get(kTurboProfile);
    EXPECT_EQ(Trace(), std::vector<std::string>{"C_TURBO_PROFILE::GetItem\r\n"});
}

TEST_F(PowerItems, SystemPerformanceKeepsTheLowByteInTheItemOnly) {
    EXPECT_EQ(Get(kSystemPerformance).value, 0);
    // Neither this operation 0 nor the OP_APPLY below contains OP_STORE, yet both values are kept.
    // The low byte of 0x1FF is 0xFF, and that of -2 is 0xFE.
    EXPECT_EQ(Set(kSystemPerformance, 0x1FF, 0).status, STATUS_OK);
    EXPECT_EQ(Get(kSystemPerformance).value, 0xFF);
    EXPECT_EQ(Set(kSystemPerformance, -2, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Get(kSystemPerformance).value, 0xFE);
    EXPECT_EQ(Counter("smi") + Counter("msr_read") + Counter("msr_write"), 0u);
}

// One row for each switch that kPowerSave drives: its item, the BIOS byte behind it, and the
// values that byte gets for on and off.
struct SwitchField {
    ItemId id;
    const char* variable;
    const char* guid;
    uint32_t offset;
    uint32_t on, off;
};
// Row order is the order in which the writes are expected, so moving a row breaks
// PowerSaveWritesInTableOrder. Eight rows have equal on and off values; they show that a write
// took place but not which state was chosen.
constexpr SwitchField kPowerSaveFields[] = {
    {0x0B070060, "CpuSetup", kCpuSetupGuid, 10, 1, 1},  {0x0B070061, "CpuSetup", kCpuSetupGuid, 21, 1, 255},
    {0x0B070062, "CpuSetup", kCpuSetupGuid, 76, 6, 255}, {0x0B070063, "Setup", kSetupGuid, 83, 1, 1},
    {0x0B070064, "Setup", kSetupGuid, 84, 1, 0},         {0x0B070065, "PchSetup", kPchSetupGuid, 1304, 2, 0},
    {0x0B070066, "PchSetup", kPchSetupGuid, 284, 2, 4},  {0x0B070067, "SaSetup", kSaSetupGuid, 174, 2, 0},
    {0x0B070068, "SaSetup", kSaSetupGuid, 173, 2, 0},    {0x0B070069, "SaSetup", kSaSetupGuid, 891, 3, 0},
    {0x0B070070, "PchSetup", kPchSetupGuid, 83, 0, 0},   {0x0B070071, "PchSetup", kPchSetupGuid, 84, 0, 0},
    {0x0B070072, "PchSetup", kPchSetupGuid, 85, 0, 0},   {0x0B070073, "PchSetup", kPchSetupGuid, 86, 0, 0},
    {0x0B070074, "PchSetup", kPchSetupGuid, 87, 0, 0},   {0x0B070075, "PchSetup", kPchSetupGuid, 88, 0, 0},
};

TEST_F(PowerItems, PowerSaveWritesAllSixteenSwitchesWhateverTheOperation) {
    for (const int32_t value : {1, 0, 7}) {
        SCOPED_TRACE(value);
        // 0x5A appears nowhere in the on and off columns, so a switch that was skipped shows up as
        // a mismatch.
        for (const SwitchField& f : kPowerSaveFields) SetField(f.variable, f.guid, f.offset, 1, 0x5A);
        SimClearTrace();
        const uint64_t smis = Counter("smi");
        EXPECT_EQ(Set(kPowerSave, value, 0).status, STATUS_OK);
        // Sixteen writes, each read back; a switch given 0 is read back twice, as a 0 may be no answer.
        uint64_t zeros = 0;
        // Adds one for each row whose chosen value is 0. On has 6 such rows, which makes 38 calls;
        // off has 11, which makes 43.
        for (const SwitchField& f : kPowerSaveFields) zeros += (value != 0 ? f.on : f.off) == 0;
        EXPECT_EQ(Counter("smi") - smis, 32u + zeros);
        for (const SwitchField& f : kPowerSaveFields) {
            EXPECT_EQ(Field(f.variable, f.guid, f.offset), value != 0 ? f.on : f.off) << f.variable << " " << f.offset;
            EXPECT_EQ(Get(f.id).value, static_cast<int32_t>(value != 0 ? f.on : f.off)) << "the switch's cache follows";
        }
        EXPECT_EQ(Trace().front(), "C_POWER_SAVE_C_STATE set =" + std::to_string(value) + "\r\n");
        // 7 reads back as 1 because any nonzero value writes the on column, and the answer is
        // worked out from the fields, not from the number that was set.
        EXPECT_EQ(Get(kPowerSave).value, value != 0 ? 1 : 0);
    }
}

TEST_F(PowerItems, PowerSaveWritesInTableOrder) {
    std::vector<ItemId> ids;
    for (const SwitchField& f : kPowerSaveFields) ids.push_back(f.id);
    // SlotRecorder takes an initializer list, which cannot be made from a vector, so the sixteen
    // ids are spelled out.
    SlotRecorder recorder({ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7], ids[8], ids[9], ids[10],
                           ids[11], ids[12], ids[13], ids[14], ids[15]});
    Set(kPowerSave, 1);
    std::vector<std::pair<ItemId, int32_t>> expected;
    for (const SwitchField& f : kPowerSaveFields) expected.emplace_back(f.id, static_cast<int32_t>(f.on));
    EXPECT_EQ(recorder.log, expected);
}

// Only the exact pair 1 and 6 reads as on; 255 in either field, or a limit of 7, does not. The
// trace shows the limit even when the first field is 0, so the limit is read in that case too.
TEST_F(PowerItems, PowerSaveReadsOnOnlyWithCStatesOnAndTheDeepPackageLimit) {
    struct Case {
        uint32_t cStates, packageLimit;
        int32_t answer;
    } const cases[] = {{1, 6, 1}, {1, 255, 0}, {0, 6, 0}, {255, 255, 0}, {1, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cStates << "/" << c.packageLimit);
        Build("k900b", [&] {
            SetField("CpuSetup", kCpuSetupGuid, 21, 1, c.cStates);
            SetField("CpuSetup", kCpuSetupGuid, 76, 1, c.packageLimit);
        });
        const ItemStatus s = Get(kPowerSave);
        EXPECT_EQ(s.status, STATUS_OK);
        EXPECT_EQ(s.value, c.answer);
        char line[64];
        snprintf(line, sizeof line, "C_POWER_SAVE_C_STATE get =0x%X\r\n", c.packageLimit);
        EXPECT_EQ(Trace(), std::vector<std::string>{line});
        // The two switches answer from their caches afterwards.
        const uint64_t smis = Counter("smi");
        Get(kPowerSave);
        EXPECT_EQ(Counter("smi"), smis);
        EXPECT_EQ(Get(kCStates).value, static_cast<int32_t>(c.cStates));
        EXPECT_EQ(Get(kPackageCStateLimit).value, static_cast<int32_t>(c.packageLimit));
    }
}

// A setup switch has no range: the host's value is cached whole and the BIOS keeps its low byte.
TEST_F(PowerItems, SetupSwitchPassesTheHostsValueToTheBios) {
    // 300 is 0x12C, so the BIOS byte becomes 0x2C (44) while the item goes on answering 300.
    EXPECT_EQ(Set(kCStates, 300).status, STATUS_OK);
    EXPECT_EQ(Field("CpuSetup", kCpuSetupGuid, 21), 300u & 0xFF);
    EXPECT_EQ(Get(kCStates).value, 300);
    const uint64_t smis = Counter("smi");
    EXPECT_EQ(Set(kCStates, 0, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Counter("smi"), smis) << "OP_APPLY alone writes nothing";
}

// When the variable service's buffer cannot be mapped nothing is read or written, and the items say so.
TEST_F(PowerItems, SwitchesReportABiosThatCannotBeReached) {
    // The failure stays in force until SimClearMapFailures, so each answer up to there is given
    // without the BIOS.
    SimInjectMapFailure(0, 1ull << 32);
    EXPECT_EQ(Get(kCustomRatio).status, STATUS_FAILED);
    EXPECT_EQ(Get(kOcProfile).status, STATUS_FAILED);
    EXPECT_EQ(Get(kPowerSave).status, STATUS_FAILED);
    EXPECT_EQ(Set(kPowerSave, 1).status, STATUS_FAILED);
    EXPECT_EQ(Set(kTurboProfile, 2).status, STATUS_FAILED);
    EXPECT_EQ(Get(kTurboProfile).status, STATUS_OK) << "its answer needs no BIOS";
    // The default board's optimized limit is 125 W, so PL2 drops from 253 to 125 although the call
    // fails. A failed status here does not mean that nothing changed.
    EXPECT_EQ(Set(kPptCtrl, 1).status, STATUS_FAILED) << "the BIOS did not keep the power-saving state";
    EXPECT_EQ(Pl2Watts(), 125u) << "the optimized limit is in force all the same";
    EXPECT_EQ(Get(kPptCtrl).value, 1);
    EXPECT_EQ(Set(kSystemPerformance, 4).status, STATUS_OK);
    SimClearMapFailures();
    EXPECT_EQ(Get(kOcProfile).status, STATUS_OK) << "a failed read is tried again";
}

}  // namespace
}  // namespace power_test
