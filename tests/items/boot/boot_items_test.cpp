// The boot options: entering setup through "OsIndications", and the two
// "Setup" bytes behind "Fast Boot" and "Boot mode afer G3".
#include "boot_fixture.h"
#include "firmware/bios_variables.h"

namespace boot_test {
namespace {

TEST_F(BootItems, EnterSetupSetsOnlyTheBootToSetupBitWhateverTheValueAndOperation) {
    struct Case {
        uint32_t before;  // the first byte of "OsIndications"
        int32_t value;
        uint32_t operation;
    };
    const Case cases[] = {
        {0x00, 1, OP_STORE | OP_APPLY}, {0x00, 0, OP_STORE}, {0x00, 0, 0},   {0xFE, 1, OP_APPLY},
        {0x04, 0x100, 0},               {0x01, 0, OP_STORE}, {0x80, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << ", value " << c.value << ", operation "
                                        << c.operation);
        ASSERT_EQ(SimWriteVariableField("OsIndications", kGlobalGuid, 0, 4, 0xA5C30000u | c.before), 0);
        SimResetCounters();
        EXPECT_EQ(Set(kEnterSetup, c.value, c.operation).status, STATUS_OK);
        EXPECT_EQ(Field("OsIndications", kGlobalGuid, 0), c.before | 0x01);
        uint32_t rest = 0;
        ASSERT_EQ(SimReadVariableField("OsIndications", kGlobalGuid, 1, 3, &rest), 0);
        EXPECT_EQ(rest, 0xA5C300u) << "the other bytes are not written";
        // One read (asked twice where the byte holds 0), one write and its read-back.
        EXPECT_EQ(Counter("smi"), c.before == 0 ? 4u : 3u) << "one read, one write, one read-back";
    }
    // The last request is the write's read-back, of the same field.
    const firmware::BiosVariableRequest& last = firmware::LastBiosVariableRequest();
    EXPECT_EQ(last.command, firmware::kBiosVariableReadField);
    EXPECT_EQ(last.fieldOffset, 0u);
    EXPECT_EQ(last.fieldSize, 1u);
    EXPECT_EQ(std::u16string(last.name), u"OsIndications");
}

TEST_F(BootItems, EnterSetupCannotBeReadBack) {
    SimResetCounters();
    const ItemStatus s = Get(kEnterSetup);
    EXPECT_EQ(s.status, STATUS_UNSUPPORTED);
    // The item must not store anything in the host's value when it refuses the read.
    EXPECT_EQ(s.value, test_support::kUntouchedValue);
    EXPECT_EQ(Counter("smi"), 0u);
}

// Without the old byte the write would clear the OS's other indications.
TEST_F(BootItems, EnterSetupWithoutTheVariableServiceFailsAndWritesNothing) {
    // Bit 2 stands for another indication already pending. The simulator's own field calls still
    // work once the buffer is hidden, so the byte can be checked afterwards.
    ASSERT_EQ(SimWriteVariableField("OsIndications", kGlobalGuid, 0, 1, 0x04), 0);
    HideVariableBuffer();
    SimResetCounters();
    EXPECT_EQ(Set(kEnterSetup, 1).status, STATUS_FAILED);
    EXPECT_EQ(Field("OsIndications", kGlobalGuid, 0), 0x04u);
    EXPECT_EQ(Counter("smi"), 0u);
}

TEST_F(BootItems, EachBootOptionReadsAndWritesItsOwnSetupByte) {
    struct Case {
        ItemId id;
        uint32_t offset, other;
    };
    for (const Case c : {Case{kFastBoot, 2, 0xD39}, Case{kBootModeAfterG3, 0xD39, 2}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        Build("k900b", [&] {
            ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuid, c.offset, 1, 1), 0);
            ASSERT_EQ(SimWriteVariableField("Setup", kSetupGuid, c.other, 1, 0), 0);
        });
        EXPECT_EQ(Get(c.id).value, 1);
        EXPECT_EQ(Get(c.id).status, STATUS_OK) << "1 is not the default";
        SimResetCounters();
        EXPECT_EQ(Set(c.id, 0, OP_STORE).status, STATUS_OK);
        EXPECT_EQ(Field("Setup", kSetupGuid, c.offset), 0u);
        EXPECT_EQ(Get(c.id).status, STATUS_OK | STATUS_DEFAULT);
        EXPECT_EQ(Counter("smi"), 3u) << "the write and its read-back (0, asked twice); the read after it comes from the cache";
        // Past the option list: refused, nothing written.
        EXPECT_EQ(Set(c.id, 2, OP_STORE).status, STATUS_FAILED);
        EXPECT_EQ(Field("Setup", kSetupGuid, c.offset), 0u);
        EXPECT_EQ(Field("Setup", kSetupGuid, c.other), 0u);
    }
}

// The host's "Fast Boot" to "Auto": one write request of the Setup byte at offset 2, then one read
// of it to see that the BIOS stored it.
TEST_F(BootItems, FastBootAutoIsOneWriteRequestOfTheSetupByte) {
    SimResetCounters();
    EXPECT_EQ(Set(kFastBoot, 1, OP_STORE).status, STATUS_OK);
    const firmware::BiosVariableRequest& r = firmware::LastBiosVariableRequest();
    EXPECT_EQ(r.command, firmware::kBiosVariableReadField);
    EXPECT_EQ(r.fieldOffset, 2u);
    EXPECT_EQ(r.fieldSize, 1u);
    EXPECT_EQ(r.data, 1u) << "the reply: the byte as stored";
    EXPECT_EQ(std::u16string(r.name), u"Setup");
    EXPECT_EQ(Counter("smi"), 2u);
    EXPECT_EQ(Field("Setup", kSetupGuid, 2), 1u);
    const ItemStatus s = Get(kFastBoot);
    EXPECT_EQ(s.value, 1);
    EXPECT_EQ(Counter("smi"), 2u);
}

}  // namespace
}  // namespace boot_test
