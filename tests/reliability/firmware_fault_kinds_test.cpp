// The firmware's faults: its SMI handlers holding the global lock just as the
// plug-in goes for it, and the variable service leaving a request unanswered.
#include <gtest/gtest.h>

#include <cstring>

#include "firmware/bios_variable_names.h"
#include "firmware/bios_variables.h"
#include "firmware/discovery.h"
#include "firmware/global_lock.h"
#include "sim/control.h"
#include "tests/support/board_probes.h"

namespace {

// Turns a fault kind's name into the index the Sim calls take.
constexpr auto Kind = test_support::FaultKind;

// Every test selects the board anew, because the exact check counts expected below start from
// zero.
class FirmwareFaultKinds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        firmware::ResetDiscovery();
    }
};

TEST_F(FirmwareFaultKinds, TheFirmwareTakesTheLockAtTheChosenAcquireAndOutlastsItsAttempts) {
    const uint32_t held = Kind("global_lock_held");
    EXPECT_EQ(SimFaultKindChecked(held), 1);
    SimArmFault(held, 1, 1);  // the second acquire
    // This acquire is position 0 and passes; the fault waits for position 1.
    ASSERT_EQ(firmware::AcquireGlobalLock(3000), 1u);
    firmware::ReleaseGlobalLock();
    EXPECT_EQ(SimFaultChecksMade(held), 1u);

    const uint64_t start = SimVirtualTimeUs();
    EXPECT_EQ(firmware::AcquireGlobalLock(3000), 0u) << "every attempt finds the firmware's hold";
    // The 3000 ms timeout is 3,000,000 us of virtual time; the bound of 2,999,000 leaves 1 ms of
    // slack.
    EXPECT_GE(SimVirtualTimeUs() - start, 2999u * 1000);
    EXPECT_EQ(SimFaultsInjected(held), 1u);
    EXPECT_EQ(SimFirmwareOwnsGlobalLock(), 1);
    // Bit 1 means owned and bit 0 pending, so 0x3 is both.
    EXPECT_EQ(SimGlobalLockWord(), 0x3u) << "the OS's attempts marked it pending";

    // The next acquire waits out the rest of the hold (the firmware, holding, is not asked again).
    ASSERT_EQ(firmware::AcquireGlobalLock(3000), 1u);
    firmware::ReleaseGlobalLock();
    EXPECT_EQ(SimFirmwareOwnsGlobalLock(), 0);
    EXPECT_EQ(SimGlobalLockWord(), 0u);
    // Three acquires, but only two chances: the last one found the firmware already holding the
    // lock.
    EXPECT_EQ(SimFaultChecksMade(held), 2u);
}

TEST_F(FirmwareFaultKinds, AnUnansweredRequestReadsAsZeroAndStoresNothing) {
    const uint32_t absent = Kind("variable_service_absent");
    EXPECT_EQ(SimFaultKindChecked(absent), 1);
    const uint32_t before = firmware::GetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1);
    // Armed after the first read, so the two unanswered requests are the write and the read that
    // follows it.
    SimArmFault(absent, 0, 2);
    // Flipping the lowest bit makes the value differ from the stored one, so a write that got
    // through would show in the last read.
    firmware::SetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1, before ^ 1);
    EXPECT_EQ(firmware::GetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1), 0u);
    EXPECT_EQ(firmware::GetBiosVariable(firmware::kSetupVariableName, &firmware::kSetupVariableGuid, 2, 1), before)
        << "the write went unanswered and stored nothing";
    EXPECT_EQ(SimFaultsInjected(absent), 2u);
    // Two reads around the faults plus the two unanswered requests; the count includes the read
    // made before arming.
    EXPECT_EQ(SimFaultChecksMade(absent), 4u);
}

}  // namespace

namespace {

TEST_F(FirmwareFaultKinds, ARefusedMappingAtTheReleaseDoesNotLeaveTheLockOwned) {
    ASSERT_EQ(firmware::AcquireGlobalLock(3000), 1u);
    // Armed once the lock is held, so the acquire's own mappings use up neither refusal.
    SimArmFault(Kind("map_failure"), 0, 2);  // the release's first two mappings
    firmware::ReleaseGlobalLock();
    EXPECT_EQ(SimFaultsInjected(Kind("map_failure")), 2u);
    // Zero means neither owned nor pending: the release went through despite both refusals.
    EXPECT_EQ(SimGlobalLockWord(), 0u);
    EXPECT_EQ(SimOpenMappingCount(), 0u);
}

}  // namespace
