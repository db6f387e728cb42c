// The invariant checker over the real plug-in: quiet on a clean board, and
// each kind of violation it is there for reported when the board shows it.
#include "tests/support/board_invariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "firmware/bios_variable_names.h"
#include "firmware/bios_variables.h"
#include "hw/msr.h"
#include "hw/oc_mailbox.h"
#include "hw/smbus.h"

namespace test_support {
namespace {

// Finds a simulator fault by name, so the tests do not depend on its index. An unknown name gives
// the count, one past the last valid kind.
uint32_t Kind(const char* name) {
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (std::strcmp(SimFaultName(k), name) == 0) return k;
    return SimFaultKindCount();
}

// Looks for a part of the text, not the whole, so the tests hold when a report adds registers or
// values around it.
bool Mentions(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class BoardInvariantsTest : public ::testing::Test {
protected:
    // Starts the plug-in afresh for each test. The ASSERT matters: if the host does not start, the
    // test body is not run on an empty item list.
    void SetUp() override { ASSERT_TRUE(host_.Start("k900b")) << host_.Error(); }
    PluginHost host_{TUNELINK_PATH};
};

TEST_F(BoardInvariantsTest, EveryItemsGetOnACleanBoardKeepsEveryInvariant) {
    BoardInvariants invariants(host_.Items());
    const auto load = invariants.AfterLoad();
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(load.empty()) << load.front();
    EXPECT_EQ(SimOpenMappingCount(), 0u) << "the load keeps no mapping";
    for (const RegisteredItem& item : host_.Items()) {
        // The order of each round is BeforeCall, the call, then AfterCall, which judges what the
        // board saw in between.
        invariants.BeforeCall();
        const ItemStatus answer = CallGet(item);
        const auto found = invariants.AfterCall({&item, CallKind::Get, 0, 0, answer});
        EXPECT_TRUE(found.empty()) << found.front();
    }
}

TEST_F(BoardInvariantsTest, ReportsALockLeftHeldAndAStatusNeverWritten) {
    BoardInvariants invariants(host_.Items());
    invariants.AfterLoad();
    const RegisteredItem& item = host_.Items().front();
    invariants.BeforeCall();
    SimSetGlobalLockWord(0x2);  // as an item that returned without its release would leave it
    ItemStatus unanswered{};
    unanswered.status = STATUS_NO_ANSWER;
    // No item is called here: the held lock and the missing status are set by hand, and one
    // AfterCall must report both.
    const auto found = invariants.AfterCall({&item, CallKind::Get, 0, 0, unanswered});
    EXPECT_TRUE(Mentions(found, "global lock is still held"));
    EXPECT_TRUE(Mentions(found, "no answer"));
    // Frees the lock word first, so that the firmware's hold below can be taken and is the only
    // one present.
    SimSetGlobalLockWord(0);
    ASSERT_EQ(SimFirmwareHoldGlobalLock(0xFFFFFFFF), 1);
    invariants.BeforeCall();
    EXPECT_FALSE(Mentions(invariants.AfterCall({&item, CallKind::Get, 0, 0, CallGet(item)}), "global lock"))
        << "the firmware's own hold is not the plug-in's";
}

// The board's side of a call made here through the hardware layer, judged as if an item's SetItem
// had made it and answered `status`.
class DeviceSideTest : public BoardInvariantsTest {
protected:
    // Leaves the checker just after BeforeCall, so a test can touch the device at once. Tests that
    // judge several cases call BeforeCall again before each one.
    void SetUp() override {
        BoardInvariantsTest::SetUp();
        invariants_ = std::make_unique<BoardInvariants>(host_.Items());
        invariants_->AfterLoad();
        invariants_->BeforeCall();
    }
    // Builds the record of a SetItem that did not run and hands it to AfterCall. What gets judged
    // is the device traffic since BeforeCall, together with the status given here.
    std::vector<std::string> Judge(ItemId id, int32_t status) {
        const RegisteredItem* item = host_.Find(id);
        EXPECT_NE(item, nullptr);
        ItemStatus answer{};
        answer.status = status;
        return invariants_->AfterCall({item, CallKind::Set, 0, OP_APPLY, answer});
    }
    // Created in SetUp because it needs the item list, which host_ has only after Start.
    std::unique_ptr<BoardInvariants> invariants_;
};

constexpr ItemId kMemoryControllerVoltage = 0x0302001B;  // auxiliary regulator 0x10, register 3

TEST_F(DeviceSideTest, AWriteAfterAFailedReadOfTheSameDeviceIsReported) {
    // The fault hits the one read that follows; the write after it succeeds. The violation is that
    // write, since the register's old content was not known, and answering STATUS_FAILED does not
    // excuse it.
    SimArmFault(Kind("smbus_read_nack"), 0, 1);
    uint8_t byte = 0;
    EXPECT_NE(hw::SmbusReadByte(0x10, 3, &byte), 0u);
    EXPECT_EQ(hw::SmbusWriteByte(0x10, 3, 0x01), 0u);
    EXPECT_TRUE(Mentions(Judge(kMemoryControllerVoltage, STATUS_FAILED), "after a failed read of register 0x3"));

    // Read again and good: the write that follows has its basis.
    invariants_->BeforeCall();
    SimArmFault(Kind("smbus_read_nack"), 0, 1);
    EXPECT_NE(hw::SmbusReadByte(0x10, 3, &byte), 0u);
    // The first read used up the fault, so this one succeeds and clears the earlier failure.
    EXPECT_EQ(hw::SmbusReadByte(0x10, 3, &byte), 0u);
    EXPECT_EQ(hw::SmbusWriteByte(0x10, 3, 0x01), 0u);
    EXPECT_TRUE(Judge(kMemoryControllerVoltage, STATUS_OK).empty());
}

// A refused write is a fault of the plug-in only if it claims success. STATUS_DEFAULT on top of
// STATUS_OK still counts as success, while an honest STATUS_FAILED or a retry that goes through
// gives no report.
TEST_F(DeviceSideTest, SuccessAfterARefusedWriteIsReportedUnlessTheWriteWasMadeGood) {
    struct Case {
        const char* fault;
        bool retried;
        int32_t status;
        bool reported;
    } const cases[] = {
        {"smbus_nack", false, STATUS_OK, true},
        {"smbus_bus_error", false, STATUS_OK | STATUS_DEFAULT, true},
        {"smbus_no_completion", false, STATUS_OK, true},
        {"smbus_nack", false, STATUS_FAILED, false},
        {"smbus_nack", true, STATUS_OK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.retried ? " retried" : ""));
        invariants_->BeforeCall();
        SimArmFault(Kind(c.fault), 0, 1);
        EXPECT_NE(hw::SmbusWriteByte(0x10, 3, 0x02), 0u);
        if (c.retried) {
            // The fault was armed for one write, so the same write now goes through.
            EXPECT_EQ(hw::SmbusWriteByte(0x10, 3, 0x02), 0u);
        }
        EXPECT_EQ(Mentions(Judge(kMemoryControllerVoltage, c.status), "refused the write"), c.reported);
    }
}

// Same rule for firmware variables, with one more way out: reading the field back. If it already
// holds the wanted value, success is true even though the write got no answer. The field starts at
// 0, so reading back proves a wanted 0 but not a wanted 1.
TEST_F(DeviceSideTest, SuccessAfterAnUnansweredVariableWriteIsReportedUnlessTheFieldHoldsTheValue) {
    constexpr ItemId kFastBoot = 0x10080003;  // "Setup" offset 2, holding 0
    struct Case {
        const char* what;
        uint32_t value;
        bool readBack, writtenAgain;
        int32_t status;
        bool reported;
    } const cases[] = {
        {"unanswered, ok", 1, false, false, STATUS_OK, true},
        {"unanswered, failed", 1, false, false, STATUS_FAILED, false},
        {"unanswered, read back other", 1, true, false, STATUS_OK, true},
        {"unanswered, the field held it", 0, true, false, STATUS_OK | STATUS_DEFAULT, false},
        {"unanswered, then written", 1, false, true, STATUS_OK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        invariants_->BeforeCall();
        // The fault takes the first variable call, which is the write; the read back or second
        // write after it works normally.
        SimArmFault(Kind("variable_service_absent"), 0, 1);
        firmware::SetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1, c.value);
        if (c.readBack) firmware::GetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1);
        if (c.writtenAgain)
            firmware::SetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1, c.value);
        EXPECT_EQ(Mentions(Judge(kFastBoot, c.status), "refused the write"), c.reported);
        // Puts the field back to 0 for the next case. It comes after Judge, so this write is not
        // part of the case just judged.
        firmware::SetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1, 0);
    }
}

TEST_F(DeviceSideTest, AMailboxWriteAfterItsReadWasRejectedIsReported) {
    uint32_t data = 0, completion = 0;
    SimArmFault(Kind("mailbox_reject"), 0, 1);
    // The rejected read shows in completion, not in data. Command 0x1B then writes what 0x1A
    // failed to read, which the checker must link as one field.
    hw::OcMailboxRead(2, 0x1A, &data, &completion);
    EXPECT_NE(completion, 0u);
    hw::OcMailboxWrite(2, 0x1B, 0x20, &completion);
    EXPECT_TRUE(Mentions(Judge(0x03060F0A, STATUS_OK), "after its read failed"));
}

TEST_F(DeviceSideTest, ValuesOutsideTheAdvertisedRangeAreReportedAndTheExtremesKept) {
    // The memory controller rail advertises 101 indices around its default 11: -11 .. +89 steps.
    struct Case {
        // The top bit is the sign and the low seven bits the size: 0x59 is +89 and 0x8B is -11,
        // both just inside, while 0x5A is +90 and 0x8C is -12, both just outside. 0xFF is -127,
        // not -1.
        uint8_t code;
        bool outside;
    } const cases[] = {{0x59, false}, {0x5A, true}, {0x8B, false}, {0x8C, true}, {0x00, false}, {0xFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        invariants_->BeforeCall();
        EXPECT_EQ(hw::SmbusWriteByte(0x10, 3, c.code), 0u);
        EXPECT_EQ(Mentions(Judge(kMemoryControllerVoltage, STATUS_OK), "outside what items 0302001B advertise"),
                  c.outside);
    }
    bool found = false;
    // The extremes add up over all six writes, as BeforeCall does not reset them: -127 comes from
    // 0xFF and 90 from 0x5A. Values out of range are kept as well.
    for (const DeviceLimits::FieldReport& f : invariants_->Limits().Report()) {
        if (f.field.find("memory controller") == std::string::npos) continue;
        found = true;
        EXPECT_EQ(f.allowedMin, -11);
        EXPECT_EQ(f.allowedMax, 89);
        EXPECT_EQ(f.seenMin, -127);
        EXPECT_EQ(f.seenMax, 90);
    }
    // Without this the loop would pass quietly if no field name matched.
    EXPECT_TRUE(found);
}

// A device field that neither a limit row nor the list of valueless writes names would escape the
// campaigns' range checks: its write is reported, whatever the device made of it.
TEST_F(DeviceSideTest, AWriteNoLimitRowCoversIsReported) {
    // A row covers a register together with the kind of access: register 3 of device 0x10 is
    // covered as a byte but not as a word. Mode registers are on the list of writes without a
    // value, and a mailbox read needs no row because it changes nothing.
    struct Case {
        const char* what;
        std::function<void()> write;
        bool reported;
    } const cases[] = {
        {"a row's register", [] { hw::SmbusWriteByte(0x10, 3, 0x12); }, false},
        {"a register of the same device no row names", [] { hw::SmbusWriteByte(0x10, 0x40, 0x12); }, true},
        {"a word write to a byte row's register", [] { hw::SmbusWriteWord(0x10, 3, 0x0012); }, true},
        {"a mode register", [] { hw::SmbusWriteByte(0x20, 0x1D, 0x00); }, false},
        {"an MSR no row names", [] { hw::WriteMsr(0x1A4, 0); }, true},
        {"a mailbox read", [] {
             uint32_t data = 0, completion = 0;
             hw::OcMailboxRead(2, 0x10, &data, &completion);
         }, false},
        {"a mailbox write no row names", [] {
             uint32_t completion = 0;
             hw::OcMailboxWrite(2, 0x17, 0x20, &completion);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        invariants_->BeforeCall();
        c.write();
        // Each case is judged as the same item with the same status, so the access alone decides.
        // Looking for this one text keeps other reports about the call from counting.
        EXPECT_EQ(Mentions(Judge(kMemoryControllerVoltage, STATUS_OK), "a write no limit row covers"), c.reported);
    }
}

}  // namespace
}  // namespace test_support
