// Turbo ratio staging and commits, the cache ratio and the AVX offset, asserted
// on the processor's registers, the mailbox log and the BIOS settings.
#include "cpu_fixture.h"

#include <climits>
#include <vector>

#include "tests/support/device_accesses.h"

namespace cpu_test {
namespace {

// One byte per core group, group 0 lowest: group 3 is at bits 31:24. The efficient cores' register
// below has the same layout.
constexpr uint32_t kTurboRatioLimit = 0x1AD;
constexpr uint32_t kETurboRatioLimit = 0x650;
constexpr uint32_t kFlexRatio = 0x194;
constexpr uint32_t kRingRatioLimit = 0x620;
// The performance cores' register as the board starts: 0x3A = 58 for groups 0 and 1, 0x37 = 55 for
// groups 2 to 7. Tests compare against it to show that nothing was written.
constexpr uint64_t kDefaultPTurbo = 0x3737373737373A3Aull;

class RatioItems : public CpuItems {
protected:
    void Select(CpuSlot select, int32_t group) { EXPECT_EQ(Set(select, group, 0).status, STATUS_OK); }
    // Stages `ratio` for `group` (of the performance cores), with the given operation.
    ItemStatus Stage(int32_t group, uint32_t ratio, uint32_t operation) {
        // The ratio item acts on whichever group was selected last, so the selection must come
        // first. The item takes an index, not a ratio: with a minimum of 30, ratio 60 is sent as
        // 30.
        Select(CpuSlot::PCoreSelect, group);
        return Set(CpuSlot::PCoreRatio, static_cast<int32_t>(ratio - Info(CpuSlot::PCoreRatio).minimum), operation);
    }
    // With 0xFF selected, a set writes out what was staged, so the value 0 is no ratio here. The
    // selection stays at 0xFF afterwards, and a test that then reads a group must select it again.
    ItemStatus Commit(uint32_t operation) {
        Select(CpuSlot::PCoreSelect, 0xFF);
        return Set(CpuSlot::PCoreRatio, 0, operation);
    }
};

TEST_F(RatioItems, TurboRangesFollowTheProcessor) {
    struct Case {
        const char* profile;
        uint64_t flex;  // MSR 0x194 written before the chain runs; ~0 keeps the profile's
        CpuSlot slot;
        bool hidden;
        uint32_t minimum;
        int32_t count;
    };
    // The count is top - minimum + 1: 85 - 30 + 1 = 56, and 85 - 40 + 1 = 46 when the flex ratio
    // raises the minimum to 40. The locked board ends at 58, giving 29. With a flex ratio of 90
    // the sum would be -4, and the count must be 0 instead.
    const Case cases[] = {
        {"k900b", ~0ull, CpuSlot::PCoreRatio, false, 30, 56},  // 30 .. the capability's 85
        {"k900b", ~0ull, CpuSlot::ECoreRatio, false, 43, 43},  // the BIOS's efficient-core base
        {"k900b-flex-ratio", ~0ull, CpuSlot::PCoreRatio, false, 40, 46},
        {"k900b-turbo-disengaged", 7ull << 17 | 40 << 8, CpuSlot::PCoreRatio, false, 30, 56},
        {"k900b-locked", ~0ull, CpuSlot::PCoreRatio, true, 30, 29},  // top from MSR 0x1AD byte 0
        {"k900b-no-cpuid-turbo", ~0ull, CpuSlot::PCoreRatio, true, 30, 56},
        {"k900b", 7ull << 17 | 90 << 8, CpuSlot::PCoreRatio, false, 90, 0},  // flex above the top: no range
        {"k900b-mailbox-rejects", ~0ull, CpuSlot::PCoreRatio, false, 30, 76},  // count as the table has it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(static_cast<int>(c.slot)));
        Build(c.profile, [&] {
            if (c.flex != ~0ull) SimWriteMsr(kFlexRatio, c.flex);
        });
        const ItemDescriptor d = Info(c.slot);
        EXPECT_EQ((d.flags & ITEM_FLAG_HIDDEN) != 0, c.hidden);
        EXPECT_EQ(d.minimum, c.minimum);
        EXPECT_EQ(d.count, c.count);
    }
}

TEST_F(RatioItems, GetItemReadsTheSelectedGroup) {
    Select(CpuSlot::PCoreSelect, 0);
    EXPECT_EQ(Get(CpuSlot::PCoreRatio).value, 58 - 30);
    EXPECT_EQ(Get(CpuSlot::PDefaultRatioView).value, 58 - 8) << "the BIOS's default for group 0";
    Select(CpuSlot::PCoreSelect, 5);
    EXPECT_EQ(Get(CpuSlot::PCoreRatio).value, 55 - 30);
    Select(CpuSlot::ECoreSelect, 2);
    EXPECT_EQ(Get(CpuSlot::ECoreRatio).value, 0) << "a ratio at the minimum reads 0";

    // The commit selection names no group: the value stays as the caller gave it.
    Select(CpuSlot::PCoreSelect, 0xFF);
    const ItemStatus s = Get(CpuSlot::PCoreRatio);
    EXPECT_EQ(s.status, STATUS_OK);
    EXPECT_EQ(s.value, test_support::kUntouchedValue);

    Build("k900b-turbo-disengaged");
    for (int32_t group = 0; group < 8; ++group) {
        Select(CpuSlot::PCoreSelect, group);
        EXPECT_EQ(Get(CpuSlot::PCoreRatio).value, 0);
        EXPECT_EQ(Get(CpuSlot::PDefaultRatioView).value, 0);
    }
}

TEST_F(RatioItems, TheDefaultRatioOfEachGroupComesFromItsOwnBiosByte) {
    // Groups 0-7 sit at bytes 2-9 of the BIOS's processor facts (ids 0x0300FF13-17, 19-1B).
    Build("k900b", [] {
        // Every group gets a different ratio, so a group that read its neighbour's byte would be
        // noticed. Group 5 has 45 and must read 45 - 8 = 37.
        for (uint32_t g = 0; g < 8; ++g)
            SimWriteVariableField("VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", kOcmrGuid, 2 + g, 1, 40 + g);
    });
    for (int32_t g = 0; g < 8; ++g) {
        Select(CpuSlot::PCoreSelect, g);
        EXPECT_EQ(Get(CpuSlot::PDefaultRatioView).value, 40 + g - 8) << g;
    }
}

TEST_F(RatioItems, ARatioTheBiosDidNotAnswerIsNotReported) {
    // The default ratio of a group is read when first asked for.
    Select(CpuSlot::PCoreSelect, 3);
    SimArmFault(FaultKind("variable_service_absent"), 0, kForever);
    const ItemStatus unanswered = Get(CpuSlot::PDefaultRatioView);
    SimClearFaults();
    EXPECT_EQ(unanswered.status, STATUS_FAILED);
    EXPECT_EQ(unanswered.value, test_support::kUntouchedValue);
    EXPECT_EQ(Get(CpuSlot::PDefaultRatioView).value, 55 - 8) << "read once the BIOS answers";

    // Without the efficient cores' base ratio from the BIOS their indexes mean nothing.
    Build("k900b", [] { SimArmFault(FaultKind("variable_service_absent"), 0, kForever); });
    SimClearFaults();
    EXPECT_EQ(Info(CpuSlot::ECoreRatio).count, 0);
    EXPECT_EQ(Info(CpuSlot::ECoreSelect).count, 0) << "no group count from the BIOS either";
    for (int32_t group : {0, 2}) {
        EXPECT_EQ(Set(CpuSlot::ECoreSelect, group, 0).status, STATUS_FAILED) << "no group to select";
        const ItemStatus s = Get(CpuSlot::ECoreRatio);
        EXPECT_EQ(s.status, STATUS_FAILED);
        EXPECT_EQ(s.value, test_support::kUntouchedValue);
        EXPECT_EQ(Set(CpuSlot::ECoreRatio, 0, OP_APPLY).status, STATUS_FAILED);
    }
    EXPECT_EQ(plugin::ECoreLiveRatios[0], 0u) << "nothing staged";
    EXPECT_EQ(Info(CpuSlot::PCoreRatio).count, 56) << "the performance cores take their base from the processor";
}

TEST_F(RatioItems, ALiveCommitChangesOnlyTheStagedGroupsAndTheCoresCeiling) {
    EXPECT_EQ(Stage(0, 60, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Stage(2, 62, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimReadMsr(kTurboRatioLimit), kDefaultPTurbo) << "staging touches no register";
    EXPECT_EQ(Commit(OP_APPLY).status, STATUS_OK);
    // Only bytes 0 and 2 change. Byte 1 keeps 58 because group 1 was never staged.
    EXPECT_EQ(SimReadMsr(kTurboRatioLimit), (kDefaultPTurbo & ~0xFF00FFull) | 62ull << 16 | 60);
    EXPECT_EQ(Vf(0) & 0xFF, 62u) << "the largest staged ratio is the cores' ceiling";
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    // 0x10 reads the domain's settings and 0x11 writes them back. The read has to come first so
    // that the write changes the ceiling and returns the rest as it was.
    EXPECT_EQ(commands[0].command, 0x10);
    EXPECT_EQ(commands[1].command, 0x11);

    // The efficient cores: their register only, no mailbox command.
    SimClearOcMailboxLog();
    Select(CpuSlot::ECoreSelect, 1);
    // Index 2 on a minimum of 43 is ratio 45, or 0x2D, which goes to byte 1 for group 1; the other
    // seven bytes stay at 0x2B.
    EXPECT_EQ(Set(CpuSlot::ECoreRatio, 2, OP_APPLY).status, STATUS_OK);
    Select(CpuSlot::ECoreSelect, 0xFF);
    EXPECT_EQ(Set(CpuSlot::ECoreRatio, 0, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimReadMsr(kETurboRatioLimit), 0x2B2B2B2B2B2B2D2Bull);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(RatioItems, ABiosCommitWithNothingStagedWritesOnlyTheCommitByte) {
    const uint64_t smis = Counter("smi");
    EXPECT_EQ(Commit(OP_STORE).status, STATUS_OK);
    EXPECT_EQ(OcmrByte(0x37), 2u);
    for (uint32_t offset = 0x38; offset <= 0x3F; ++offset) EXPECT_EQ(OcmrByte(offset), 0u);
    // One read of the commit byte (it holds 0: asked twice, as a 0 back may be no answer), one
    // write and its read-back.
    EXPECT_EQ(Counter("smi") - smis, 4u);
    EXPECT_EQ(SimReadMsr(kTurboRatioLimit), kDefaultPTurbo);
}

// OP_STORE staging turns the next OP_APPLY commit towards the BIOS settings, and OP_APPLY staging
// cancels that. The last stage call therefore decides where the commit goes, which is why group 1
// is staged a second time here.
TEST_F(RatioItems, BiosStagingDivertsTheNextLiveCommitIntoTheSettings) {
    EXPECT_EQ(Stage(1, 63, OP_STORE).status, STATUS_OK);
    EXPECT_EQ(Stage(3, 61, OP_APPLY).status, STATUS_OK) << "a live stage resets the diversion";
    EXPECT_EQ(Stage(1, 63, OP_STORE).status, STATUS_OK);

    const ItemStatus first = Commit(OP_APPLY);
    EXPECT_EQ(first.status, STATUS_OK);
    EXPECT_EQ(OcmrByte(0x39), 63u);
    EXPECT_EQ(OcmrByte(0x37), 0u) << "no commit byte on this path";
    EXPECT_EQ(first.value, 63) << "the caller's record carried the last ratio written";
    EXPECT_EQ(first.operation, OP_STORE);
    EXPECT_EQ(SimReadMsr(kTurboRatioLimit), kDefaultPTurbo);

    // The diversion lasts for one commit. Group 3's live ratio was kept through it and now reaches
    // byte 3 of the register.
    EXPECT_EQ(Commit(OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimReadMsr(kTurboRatioLimit) >> 24 & 0xFF, 61u) << "the second commit reaches the processor";
}

TEST_F(RatioItems, RefusedSelectionsAndIndexesChangeNothing) {
    const int32_t count = Info(CpuSlot::PCoreRatio).count;
    struct Case {
        int32_t group, value;
        uint32_t operation;
    };
    for (const Case c : {Case{0, count, OP_APPLY}, Case{0, -1, OP_APPLY}, Case{1, count, OP_STORE},
                         Case{7, INT32_MIN, OP_APPLY}}) {
        Select(CpuSlot::PCoreSelect, c.group);
        EXPECT_EQ(Set(CpuSlot::PCoreRatio, c.value, c.operation).status, STATUS_FAILED) << c.group << " " << c.value;
    }
    for (uint32_t g = 0; g < 8; ++g) {
        EXPECT_EQ(plugin::PCoreLiveRatios[g], 0u);
        EXPECT_EQ(plugin::PCoreBiosRatios[g], 0u);
    }
    EXPECT_EQ(Commit(OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimReadMsr(kTurboRatioLimit), kDefaultPTurbo);
    EXPECT_EQ(Set(CpuSlot::PDefaultRatioView, 5, OP_APPLY | OP_STORE).status, STATUS_OK);
}

// A select item names one of the groups the BIOS reports, or the commit; any
// other value is refused before it reaches the staging, and the earlier
// selection stays.
TEST_F(RatioItems, ASelectTakesOnlyAReportedGroupOrTheCommit) {
    struct Case {
        int32_t value;
        bool accepted;
    };
    struct SelectItem {
        CpuSlot slot;
        int32_t groups;  // what the default board's BIOS reports
        std::vector<Case> cases;
    };
    const SelectItem selects[] = {
        {CpuSlot::PCoreSelect, 8,
         {{0, true}, {7, true}, {8, false}, {-1, false}, {INT32_MIN, false}, {0xFF, true}, {0xFE, false},
          {0x100, false}, {0x1FF, false}, {254, false}}},
        {CpuSlot::ECoreSelect, 4,
         {{0, true}, {3, true}, {4, false}, {-1, false}, {INT32_MIN, false}, {0xFF, true}, {7, false},
          {0x100, false}}},
    };
    for (const SelectItem& select : selects) {
        ASSERT_EQ(Info(select.slot).count, select.groups);
        for (const Case c : select.cases) {
            const int32_t before = c.value == 1 ? 2 : 1;
            Select(select.slot, before);
            SimResetCounters();
            const ItemStatus s = Set(select.slot, c.value, OP_APPLY | OP_STORE);
            EXPECT_EQ(s.status, c.accepted ? STATUS_OK : STATUS_FAILED) << c.value;
            EXPECT_EQ(Get(select.slot).value, c.accepted ? c.value : before) << c.value;
            EXPECT_EQ(test_support::DeviceAccessCount(), 0u) << c.value;
        }
    }
    // A refused group stages nothing: the ratio set lands in the group still selected.
    Select(CpuSlot::PCoreSelect, 3);
    EXPECT_EQ(Set(CpuSlot::PCoreSelect, 8, 0).status, STATUS_FAILED);
    EXPECT_EQ(Set(CpuSlot::PCoreRatio, 10, OP_APPLY).status, STATUS_OK);
    for (uint32_t g = 0; g < 8; ++g)
        EXPECT_EQ(plugin::PCoreLiveRatios[g], g == 3 ? 10 + Info(CpuSlot::PCoreRatio).minimum : 0u) << g;
}

// A BIOS that reports more groups than the staging holds: the select stops at the eighth.
TEST_F(RatioItems, ASelectStopsAtTheEighthGroupWhateverTheBiosReports) {
    Build("k900b", [] {
        SimWriteVariableField("VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", kOcmrGuid, 0, 1, 200);
    });
    EXPECT_EQ(Set(CpuSlot::PCoreSelect, 7, 0).status, STATUS_OK);
    EXPECT_EQ(Set(CpuSlot::PCoreSelect, 8, 0).status, STATUS_FAILED);
    EXPECT_EQ(Get(CpuSlot::PCoreSelect).value, 7);
}

TEST_F(RatioItems, ALiveCommitSearchesNoFurtherThanEightGroups) {
    // A BIOS that reports more groups than there are.
    Build("k900b", [] {
        // Byte 0 of the processor facts is the group count. Taken as it stands, 200 would lead the
        // search for the largest ratio far beyond the eight staged ones.
        SimWriteVariableField("VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", kOcmrGuid, 0, 1, 200);
    });
    // Group 7 is the last one, so finding its 64 shows that the limit does not cut the search
    // short either.
    EXPECT_EQ(Stage(7, 64, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Commit(OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Vf(0) & 0xFF, 64u);
}

TEST_F(RatioItems, AFailedMailboxFailsTheLiveCommitAfterTheRegisterWrite) {
    // The commit reads the cores' settings (command 0x10) and writes them back with the new
    // ceiling (0x11). A command gives each mailbox fault four chances: its first poll, the pass of
    // the second poll that finds the command run, and the two read-backs; the write's are 4 to 7.
    struct Case {
        const char* fault;
        uint32_t skip, count;
        const char* what;
    };
    const Case cases[] = {
        {"mailbox_reject", 1, 1, "the write is rejected"},
        {"mailbox_busy", 5, kForever, "the poll after the write never sees the command end"},
        {"mailbox_unstable", 6, 1, "the write's read-backs disagree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build("k900b");
        EXPECT_EQ(Stage(0, 60, OP_APPLY).status, STATUS_OK);
        SimArmFault(FaultKind(c.fault), c.skip, c.count);
        EXPECT_EQ(Commit(OP_APPLY).status, STATUS_FAILED);
        EXPECT_GE(SimFaultsInjected(FaultKind(c.fault)), 1u);
        SimClearFaults();
        ASSERT_EQ(Commands().size(), 2u);
        EXPECT_EQ(Commands()[1].command, 0x11) << "the ceiling write was issued";
        EXPECT_EQ(SimReadMsr(kTurboRatioLimit) & 0xFF, 60u) << "the register keeps what was written";
        EXPECT_EQ(Trace().back(),
                  "[C_TURBO_RATIO_ITEM::SetItem]C_GROUP3_CPU_INTERNAL_VOLTAGE::SetInternalVoltage error!!! error "
                  "code:0x" +
                      std::string(std::strcmp(c.fault, "mailbox_reject") == 0 ? "6" : "0") + " \r\n");
        if (std::strcmp(c.fault, "mailbox_reject") == 0) {
            EXPECT_EQ(Vf(0) & 0xFF, 58u) << "the ceiling stays";
        }
    }
}

TEST_F(RatioItems, TheCacheRatioSetsBothLimitsAndTheDomainCeiling) {
    const ItemDescriptor d = Info(CpuSlot::CacheRatio);
    EXPECT_EQ(d.minimum, 8u);
    EXPECT_EQ(d.count, 60 - 8 + 1);
    EXPECT_EQ(Get(CpuSlot::CacheRatio).value, 50 - 8);

    EXPECT_EQ(Set(CpuSlot::CacheRatio, d.count - 1, 0).status, STATUS_OK) << "always live";
    // Index 52 is ratio 60, or 0x3C. It goes into both the low byte and the one above it, so the
    // lower and upper limits are equal.
    EXPECT_EQ(SimReadMsr(kRingRatioLimit), 0x3C3Cu);
    EXPECT_EQ(SimCpuRefusedMsrWrites(), 0u);
    EXPECT_EQ(Vf(2) & 0xFF, 60u);
    EXPECT_EQ(Get(CpuSlot::CacheRatio).value, 60 - 8);

    // The index must be checked before the minimum is added: 0x7FFFFFFF + 8 does not fit a signed
    // 32-bit value.
    for (int32_t bad : {d.count, -1, 0x7FFFFFFF}) EXPECT_EQ(Set(CpuSlot::CacheRatio, bad, 0).status, STATUS_FAILED);
    EXPECT_EQ(SimReadMsr(kRingRatioLimit), 0x3C3Cu);

    // A rejected settings read stops before zeroed settings reach the cache domain.
    SimClearOcMailboxLog();
    SimArmFault(FaultKind("mailbox_reject"), 0, 1);
    EXPECT_EQ(Set(CpuSlot::CacheRatio, 0, OP_APPLY).status, STATUS_FAILED);
    EXPECT_FALSE(Ran(0x11));
    EXPECT_EQ(Vf(2) & 0xFF, 60u);

    // Not fully unlocked: the range ends at the register's maximum.
    Build("k900b", [] { SimWriteMsr(kFlexRatio, 0); });
    // The register's maximum is 50 on a fresh board, so the range is 8 to 50, or 43 ratios,
    // instead of the 53 above.
    EXPECT_EQ(Info(CpuSlot::CacheRatio).count, 50 - 8 + 1);
    // A maximum below the lowest ratio leaves no index at all, and nothing to set.
    Build("k900b", [] {
        SimWriteMsr(kFlexRatio, 0);
        SimWriteMsr(kRingRatioLimit, 0x0505);
    });
    // 5 - 8 + 1 would be -2. The count must stop at 0, the reading must not go negative, and even
    // index 0 has to be refused.
    EXPECT_EQ(Info(CpuSlot::CacheRatio).count, 0);
    EXPECT_EQ(Get(CpuSlot::CacheRatio).value, 0);
    EXPECT_EQ(Set(CpuSlot::CacheRatio, 0, OP_APPLY).status, STATUS_FAILED);
}

TEST_F(RatioItems, TheAvxOffsetIsWrittenWithTheWriteCommandIntoItsFiveBits) {
    // The AVX offset is in bits 9:5, here 4. The 1 at bit 10 belongs to the field beside it and
    // would be lost if the item wrote the word without reading it first.
    Build("k900b", [] { SimCpuSetAvxWord(1u << 10 | 4u << 5); });
    EXPECT_EQ(Info(CpuSlot::AvxOffset).defaultValue, 4);
    EXPECT_EQ(Set(CpuSlot::AvxOffset, 30, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimCpuAvxWord(), 1u << 10 | 30u << 5) << "the AVX-512 offset beside it stays";
    EXPECT_EQ(Commands().back().command, 0x1B);
    EXPECT_EQ(Get(CpuSlot::AvxOffset).value, 30);

    // 31 fits into the five bits but lies outside the item's range. 0x20 | 3 is 35, which masking
    // to five bits would turn into a valid 3, so the check must come before the mask.
    for (int32_t bad : {31, -1, 0x20 | 3})
        EXPECT_EQ(Set(CpuSlot::AvxOffset, bad, OP_APPLY).status, STATUS_FAILED) << bad;
    EXPECT_EQ(SimCpuAvxWord(), 1u << 10 | 30u << 5);

    // Every mailbox command is rejected from here on. A failed read must not pass off a made-up
    // offset as the current one, so the caller's value stays untouched.
    SimArmFault(FaultKind("mailbox_reject"), 0, kForever);
    const ItemStatus s = Get(CpuSlot::AvxOffset);
    EXPECT_EQ(s.status, STATUS_FAILED);
    EXPECT_EQ(s.value, test_support::kUntouchedValue);
    EXPECT_EQ(Set(CpuSlot::AvxOffset, 1, OP_APPLY).status, STATUS_FAILED);
}

}  // namespace
}  // namespace cpu_test
