// The watchdog: three registers of the Super I/O configuration space, in a
// fixed order of complete configuration cycles.
#include "boot_fixture.h"
#include "sim/firmware/global_lock_firmware.h"

namespace boot_test {
namespace {

// Sets the watchdog item on the simulated board and checks what reaches the Super I/O chip, first
// as final register values and then access by access on the ports. The expected traffic is built
// by Cycle from Out and In records and compared with the simulator's port log, which is cleared
// after the setup writes so that it holds the item's accesses alone. Reading the item has to fail
// without touching a port.
constexpr uint8_t kModeDevice = 0x0D, kModeRegister = 0xF0;
constexpr uint8_t kTimerDevice = 0x08, kEnableRegister = 0x30, kCountRegister = 0xF9;

TEST_F(BootItems, TheWatchdogProgramsModeEnableAndCountFromTheValuesLowByte) {
    struct Case {
        uint8_t modeBefore, enableBefore;
        int32_t value;
        uint32_t operation;
        uint8_t mode, enable, count;
    };
    // A low byte other than 0 clears 0x10 and sets 0x08 in the mode register, so 0x10 becomes 0x08
    // and 0xFF becomes 0xEF; a low byte of 0 clears both, 0xFF to 0xE7. In the enable register
    // only 0x10 moves: 0x82 becomes 0x92, and 0x92 falls back to 0x82.
    const Case cases[] = {
        {0x00, 0x00, 1, OP_STORE | OP_APPLY, 0x08, 0x10, 0x01},
        {0xFF, 0x82, 0x3C, 0, 0xEF, 0x92, 0x3C},  // the other bits (GPIO enables in 0x30) stay
        {0xFF, 0xFF, 0, OP_APPLY, 0xE7, 0xEF, 0x00},
        {0x18, 0x92, 0x100, OP_STORE, 0x00, 0x82, 0x00},  // the low byte is 0: stopped
        {0x10, 0x00, 0x1FF, OP_APPLY, 0x08, 0x10, 0xFF},
        {0x00, 0x00, -1, 0, 0x08, 0x10, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        SimSioConfigWrite(kModeDevice, kModeRegister, c.modeBefore);
        SimSioConfigWrite(kTimerDevice, kEnableRegister, c.enableBefore);
        // No case expects 0x5A, so a count that was never written is noticed, also where the
        // expected count is 0.
        SimSioConfigWrite(kTimerDevice, kCountRegister, 0x5A);
        SimResetCounters();
        EXPECT_EQ(Set(kWatchdog, c.value, c.operation).status, STATUS_OK);
        EXPECT_EQ(SimSioConfigRead(kModeDevice, kModeRegister), c.mode);
        EXPECT_EQ(SimSioConfigRead(kTimerDevice, kEnableRegister), c.enable);
        EXPECT_EQ(SimSioConfigRead(kTimerDevice, kCountRegister), c.count);
        EXPECT_EQ(SimSioInConfigMode(), 0) << "configuration mode left";
        EXPECT_EQ(Counter("smi"), 0u);
        EXPECT_EQ(Counter("sleep"), 0u);
    }
}

SimPortAccess Out(uint16_t port, uint8_t value) { return SimPortAccess{0, value, port, 1, 1}; }
SimPortAccess In(uint16_t port, uint8_t value) { return SimPortAccess{0, value, port, 1, 0}; }

// One complete configuration cycle reading or writing one register.
void Cycle(std::vector<SimPortAccess>& out, uint8_t ldn, uint8_t reg, bool write, uint8_t value) {
    // 0x87 twice enters configuration mode, index 0x07 selects the logical device, then come the
    // register's index, its data and 0xAA to leave. Nothing carries over between cycles, so five
    // of them make 35 log entries.
    for (const SimPortAccess& a : {Out(0x2E, 0x87), Out(0x2E, 0x87), Out(0x2E, 0x07), Out(0x2F, ldn), Out(0x2E, reg),
                                   write ? Out(0x2F, value) : In(0x2F, value), Out(0x2E, 0xAA)})
        out.push_back(a);
}

TEST_F(BootItems, TheWatchdogRunsFiveConfigurationCyclesInOrderWithoutTheGlobalLock) {
    SimSioConfigWrite(kModeDevice, kModeRegister, 0x14);
    SimSioConfigWrite(kTimerDevice, kEnableRegister, 0x02);
    // The firmware holding the global lock does not hold the watchdog up.
    ASSERT_TRUE(sim::BoardGlobalLockFirmware().HoldLock(sim::GlobalLockFirmware::kForever));
    const uint32_t lockWord = SimGlobalLockWord();
    SimClearPortLog();
    EXPECT_EQ(Set(kWatchdog, 0x2D).status, STATUS_OK);

    std::vector<SimPortAccess> expected;
    Cycle(expected, kModeDevice, kModeRegister, false, 0x14);
    // 0x14 loses 0x10 and gains 0x08, which gives 0x0C.
    Cycle(expected, kModeDevice, kModeRegister, true, 0x0C);
    Cycle(expected, kTimerDevice, kEnableRegister, false, 0x02);
    Cycle(expected, kTimerDevice, kEnableRegister, true, 0x12);
    Cycle(expected, kTimerDevice, kCountRegister, true, 0x2D);
    // A different length ends the test here, because the loop uses one index for both the log and
    // the expected list.
    ASSERT_EQ(SimPortLogCount(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
        SimPortAccess a{};
        ASSERT_EQ(SimPortLogEntry(i, &a), 0);
        SCOPED_TRACE(testing::Message() << "access " << i);
        EXPECT_EQ(a.port, expected[i].port);
        EXPECT_EQ(a.write, expected[i].write);
        EXPECT_EQ(a.size, 1u);
        EXPECT_EQ(a.value & 0xFF, expected[i].value);
    }
    EXPECT_EQ(SimGlobalLockWord(), lockWord) << "the lock word is not touched";
}

TEST_F(BootItems, TheWatchdogCannotBeReadBack) {
    SimClearPortLog();
    const ItemStatus s = Get(kWatchdog);
    EXPECT_EQ(s.status, STATUS_UNSUPPORTED);
    EXPECT_EQ(s.value, test_support::kUntouchedValue);
    EXPECT_EQ(SimPortLogCount(), 0u);
}

}  // namespace
}  // namespace boot_test
