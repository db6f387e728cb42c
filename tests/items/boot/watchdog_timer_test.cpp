// The watchdog item against the chip's timer: what it programs runs on the
// board's clock and, left to run out, resets the board.
#include "boot_fixture.h"
#include "hw/super_io.h"
#include "platform/os.h"

namespace boot_test {
namespace {

constexpr uint64_t kSecondUs = 1'000'000;

// The count register as the chip answers it on its ports.
uint8_t CountRegister() { return hw::SioReadReg(0x08, 0xF9); }

TEST_F(BootItems, ArmingTheWatchdogStartsTheCountdownAndItsTimeOutResetsTheBoardOnce) {
    ASSERT_EQ(SimWatchdogRemainingUs(), 0u) << "the timer is stopped at power-on";
    ASSERT_EQ(Set(kWatchdog, 3).status, STATUS_OK);
    // Counting from the write of the count; the configuration cycle's last
    // access (the exit key) came after it.
    const uint64_t deadline = SimVirtualTimeUs() + SimWatchdogRemainingUs();
    EXPECT_GT(SimWatchdogRemainingUs(), 3 * kSecondUs - 10);
    EXPECT_LT(SimWatchdogRemainingUs(), 3 * kSecondUs);

    os::Sleep(2000);
    EXPECT_EQ(SimWatchdogResets(), 0u);
    EXPECT_EQ(CountRegister(), 1) << "the count register counts down in seconds";

    os::Sleep(1500);
    EXPECT_EQ(SimWatchdogResets(), 1u);
    EXPECT_EQ(SimWatchdogResetTimeUs(0), deadline);
    EXPECT_EQ(SimWatchdogResetTimeUs(1), UINT64_MAX);
    EXPECT_EQ(SimWatchdogRemainingUs(), 0u) << "a time-out stops the timer";
    EXPECT_EQ(CountRegister(), 0);

    os::Sleep(10000);
    EXPECT_EQ(SimWatchdogResets(), 1u) << "one time-out, one reset";
}

TEST_F(BootItems, ReprogrammingTheWatchdogRestartsItAndZeroStopsIt) {
    ASSERT_EQ(Set(kWatchdog, 2).status, STATUS_OK);
    os::Sleep(1500);
    ASSERT_EQ(Set(kWatchdog, 2).status, STATUS_OK);  // kicked before it runs out
    const uint64_t kickedAt = SimVirtualTimeUs();
    EXPECT_GT(SimWatchdogRemainingUs(), 2 * kSecondUs - 10);
    os::Sleep(1500);
    EXPECT_EQ(SimWatchdogResets(), 0u);

    ASSERT_EQ(Set(kWatchdog, 0).status, STATUS_OK);
    EXPECT_EQ(SimWatchdogRemainingUs(), 0u);
    os::Sleep(60000);
    EXPECT_EQ(SimWatchdogResets(), 0u) << "disarmed before the time-out";
    EXPECT_GT(SimVirtualTimeUs(), kickedAt + 2 * kSecondUs);
}

// The chip's own settings the item leaves alone: minutes instead of seconds,
// and a time-out that reaches no reset line.
TEST_F(BootItems, TheWatchdogsCountUnitAndResetRoutingAreTheChipsModeBits) {
    constexpr uint8_t kModeDevice = 0x0D, kModeRegister = 0xF0;
    constexpr uint8_t kTimerDevice = 0x08;
    SimSioConfigWrite(kTimerDevice, 0x30, 0x10);
    SimSioConfigWrite(kModeDevice, kModeRegister, 0x18);  // reset output, minutes
    SimSioConfigWrite(kTimerDevice, 0xF9, 2);
    EXPECT_EQ(SimWatchdogRemainingUs(), 120 * kSecondUs);
    os::Sleep(119000);
    EXPECT_EQ(SimWatchdogResets(), 0u);
    os::Sleep(1000);
    EXPECT_EQ(SimWatchdogResets(), 1u);

    SimSioConfigWrite(kModeDevice, kModeRegister, 0x00);  // seconds, nothing wired to the time-out
    SimSioConfigWrite(kTimerDevice, 0xF9, 1);
    os::Sleep(2000);
    EXPECT_EQ(SimWatchdogRemainingUs(), 0u);
    EXPECT_EQ(SimWatchdogResets(), 1u);

    SimSioConfigWrite(kTimerDevice, 0x30, 0x00);  // the count alone does not start a disabled timer
    SimSioConfigWrite(kTimerDevice, 0xF9, 5);
    EXPECT_EQ(SimWatchdogRemainingUs(), 0u);
}

}  // namespace
}  // namespace boot_test
