/*
 * Runs the hw functions for Super I/O configuration registers, hardware monitor banks and GPIO
 * pins against a simulated board, and checks the registers they leave as well as the exact port
 * traffic they cause. A test seeds registers through the simulator's own calls, which leave no
 * entries in the port log, then runs an hw function and compares the log, the registers or the
 * trace lines with what is expected. Board, log and trace are state shared with the simulator, so
 * a test that runs several operations clears the log or trace between them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hw/sio_gpio.h"
#include "hw/super_io.h"
#include "hw/super_io_hwm.h"
#include "sim/control.h"

namespace {

struct Access {
    uint16_t port;
    bool write;
    uint32_t value;  // of a read: what it returned
    // Memberwise, so comparing two logs also compares what the reads returned, not just the order
    // of ports and directions.
    bool operator==(const Access&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Access& a) {
    return os << std::hex << (a.write ? "out " : "in ") << a.port << " " << a.value;
}

// Copies the simulator's log into comparable values. Only port, direction and value are kept; the
// width of an access is not compared here.
std::vector<Access> PortLog() {
    std::vector<Access> log;
    for (uint32_t i = 0; i < SimPortLogCount(); ++i) {
        SimPortAccess a{};
        SimPortLogEntry(i, &a);
        log.push_back(Access{a.port, a.write != 0, a.value});
    }
    return log;
}

std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
    return lines;
}

// The index written before each data-port write, in order: which registers an operation wrote.
std::vector<uint32_t> RegistersWritten() {
    std::vector<uint32_t> regs;
    uint32_t index = 0;
    for (const Access& a : PortLog()) {
        // The index stays in force until the next write to 0x2E. The enter and exit codes pass
        // through here too, but no data write follows them. Index 0x07 selects the logical device,
        // so its data write is left out: a set-bits cycle on device 0x07, register 0x28 yields
        // just 0x28.
        if (a.write && a.port == 0x2E) index = a.value;
        if (a.write && a.port == 0x2F && index != 0x07) regs.push_back(index);
    }
    return regs;
}

class SuperIo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        SimClearPortLog();
    }
    // Runs after every test, so an operation that forgets the closing 0xAA fails even where the
    // test looks only at register values.
    void TearDown() override { EXPECT_EQ(SimSioInConfigMode(), 0) << "left in configuration mode"; }
};

TEST_F(SuperIo, SetBitsIsOneConfigurationCycleWithTheIndexWrittenOnce) {
    SimSioConfigWrite(0x07, 0x28, 0x21);
    hw::SioSetBits(0x07, 0x28, 0x10);
    // Two writes of 0x87 enter configuration mode, index 0x07 selects device 0x07, index 0x28
    // selects the register, and 0xAA leaves. The read and the write share that one index write:
    // 0x21 comes in and 0x21 | 0x10 = 0x31 goes out.
    const std::vector<Access> expected = {
        {0x2E, true, 0x87}, {0x2E, true, 0x87}, {0x2E, true, 0x07}, {0x2F, true, 0x07},
        {0x2E, true, 0x28}, {0x2F, false, 0x21}, {0x2F, true, 0x31}, {0x2E, true, 0xAA},
    };
    EXPECT_EQ(PortLog(), expected);
    EXPECT_EQ(SimSioConfigRead(0x07, 0x28), 0x31);
}

TEST_F(SuperIo, ConfigurationOperationsActOnTheSelectedDevicesRegister) {
    struct Case {
        const char* what;
        void (*run)();
        uint8_t before, after;
        unsigned cycles;  // enter/exit cycles
    };
    // The starting values show that bits outside the mask survive: 0x21 | 0x18 = 0x39, and 0xFF
    // without 0x18 is 0xE7. Enabling a device ORs a mask into its register 0x30, so 0x01 with mask
    // 0x30 gives 0x31; the 0x30 passed there is not the register number.
    const Case cases[] = {
        {"write", [] { hw::SioWriteReg(0x0D, 0xF0, 0x5A); }, 0x00, 0x5A, 1},
        {"set bits", [] { hw::SioSetBits(0x0D, 0xF0, 0x18); }, 0x21, 0x39, 1},
        {"clear bits", [] { hw::SioClearBits(0x0D, 0xF0, 0x18); }, 0xFF, 0xE7, 1},
        {"enable device", [] { hw::SioEnableDevice(0x0D, 0x30); }, 0x01, 0x31, 2},
        {"write bit 1", [] { hw::SioWriteBit(0x0D, 0xF0, 3, 1); }, 0x00, 0x08, 2},
        {"write bit 0", [] { hw::SioWriteBit(0x0D, 0xF0, 7, 0); }, 0xFF, 0x7F, 2},
        // A value other than 0 or 1 sets only its own bit.
        {"write bit 2", [] { hw::SioWriteBit(0x0D, 0xF0, 1, 2); }, 0x00, 0x02, 2},
    };
    for (const Case& c : cases) {
        // Enabling a device takes no register argument and acts on 0x30; the other operations here
        // name 0xF0.
        const uint8_t reg = std::string(c.what) == "enable device" ? 0x30 : 0xF0;
        SimSioConfigWrite(0x0D, reg, c.before);
        SimSioConfigWrite(0x0C, reg, 0x66);  // a neighbouring device stays as it was
        SimClearPortLog();
        c.run();
        EXPECT_EQ(SimSioConfigRead(0x0D, reg), c.after) << c.what;
        EXPECT_EQ(SimSioConfigRead(0x0C, reg), 0x66) << c.what;
        unsigned exits = 0;
        // Adds one for every 0xAA written to the index port, which ends a cycle. No case uses 0xAA
        // as a register index, so the count is exact.
        for (const Access& a : PortLog()) exits += a.write && a.port == 0x2E && a.value == 0xAA;
        EXPECT_EQ(exits, c.cycles) << c.what;
        EXPECT_EQ(SimSioInConfigMode(), 0) << c.what;
    }
    SimSioConfigWrite(0x08, 0xF9, 0x2C);
    EXPECT_EQ(hw::SioReadReg(0x08, 0xF9), 0x2C);
}

TEST_F(SuperIo, MonitorBankChangesKeepTheHighNibble) {
    SimHwmWrite(0, 0x4E, 0xA3);
    // Only the low nibble of the bank number is used: 0xA3 keeps its 0xA0 and takes 0x0C from
    // 0x1C, giving 0xAC.
    hw::HwmSelectBank(0x1C);
    EXPECT_EQ(SimHwmRead(0, 0x4E), 0xAC);
    const std::vector<Access> expected = {
        {0x295, true, 0x4E}, {0x296, false, 0xA3}, {0x295, true, 0x4E}, {0x296, true, 0xAC}};
    EXPECT_EQ(PortLog(), expected);

    // Reads and writes reach the bank they name, and leave it selected.
    SimHwmWrite(0x0C, 0x31, 45);
    hw::HwmWriteReg(0x02, 0x1F, 0x01);
    EXPECT_EQ(SimHwmRead(0x02, 0x1F), 0x01);
    // The same register in another bank is still 0, so the write went to bank 2 alone.
    EXPECT_EQ(SimHwmRead(0x0B, 0x1F), 0x00);
    EXPECT_EQ(hw::HwmReadReg(0x0C, 0x31), 45);
    // The last access named bank 0x0C, so the low nibble is C again, and the high nibble has
    // survived both bank changes.
    EXPECT_EQ(SimHwmRead(0, 0x4E), 0xAC);
}

TEST_F(SuperIo, PinsAreConfiguredInTheirGroupsRegisters) {
    // Pin 71 as an output driving high: group enabled, direction to output, then the level.
    hw::OemLib::ConfigSioGpio(71, 0, 1);
    // The tens digit is the group and the units digit the bit: pin 71 is bit 1 of group 7. A
    // cleared direction bit means output, hence 0xFD.
    EXPECT_EQ(SimSioConfigRead(0x07, 0x30) & 0x02, 0x02);
    EXPECT_EQ(SimSioConfigRead(0x07, 0xE0), 0xFD);
    EXPECT_EQ(SimSioConfigRead(0x07, 0xE1) & 0x02, 0x02);
    EXPECT_EQ(RegistersWritten(), (std::vector<uint32_t>{0x30, 0xE0, 0xE1}));
    EXPECT_EQ(SimSioPinIsDriven(71), 1);
    EXPECT_EQ(SimSioPinLevel(71), 1);

    // Pin 52 as an input: the level is ignored and the data register not written.
    SimSioConfigWrite(0x09, 0xF4, 0x00);
    // A recognisable value, so that any write to the data register would show.
    SimSioConfigWrite(0x09, 0xF5, 0x5A);
    SimClearPortLog();
    hw::OemLib::ConfigSioGpio(52, 1, 0);
    // Pin 52 is bit 2 of group 5. The group's enable bit is bit 3 of register 0x30 here, so it
    // cannot be derived from the group number, while the direction bit follows the pin: 0x04.
    EXPECT_EQ(SimSioConfigRead(0x09, 0x30) & 0x08, 0x08);
    EXPECT_EQ(SimSioConfigRead(0x09, 0xF4), 0x04);
    EXPECT_EQ(SimSioConfigRead(0x09, 0xF5), 0x5A);
    EXPECT_EQ(RegistersWritten(), (std::vector<uint32_t>{0x30, 0xF4}));
    EXPECT_EQ(SimSioPinIsDriven(52), 0);

    EXPECT_EQ(Trace(), (std::vector<std::string>{"OemLib::ConfigSioGpio, Pin = 71, InOut = 0, Level = 1.\r\n",
                                                 "OemLib::ConfigSioGpio, Pin = 52, InOut = 1, Level = 0.\r\n"}));
}

TEST_F(SuperIo, InputsReadTheBoardOutputsReadTheirOwnLevel) {
    ASSERT_EQ(SimSioDrivePin(3, 0), 0);
    EXPECT_FALSE(hw::OemLib::ReadSioGpioLevel(3));  // an input, pulled low by the board
    ASSERT_EQ(SimSioDrivePin(3, 1), 0);
    EXPECT_TRUE(hw::OemLib::ReadSioGpioLevel(3));

    // The board still drives the pin high from the step above, so a low reading can only come from
    // the pin's own output level.
    hw::OemLib::ConfigSioGpio(3, 0, 0);  // now an output driving low, whatever the board does
    EXPECT_FALSE(hw::OemLib::ReadSioGpioLevel(3));
    hw::OemLib::ConfigSioGpio(3, 0, 1);
    EXPECT_TRUE(hw::OemLib::ReadSioGpioLevel(3));
    EXPECT_EQ(Trace().back(), "OemLib::ReadSioGpioLevel, Pin = 3.\r\n");

    // Callers that read the level themselves find it in the group's data register.
    hw::SioGpioPorts ports{};
    ASSERT_TRUE(hw::SioGpioGroupPorts(0, ports));
    EXPECT_EQ(ports.ldn, 0x08);
    EXPECT_EQ(ports.dataRegister, 0xE1);
    // The shift binds tighter than the mask: this takes bit 3, the bit of pin 3 within group 0.
    EXPECT_EQ(hw::SioReadReg(ports.ldn, ports.dataRegister) >> 3 & 1, 1);
    ASSERT_TRUE(hw::SioGpioGroupPorts(9, ports));
    EXPECT_EQ(ports.ldn, 0x07);
    EXPECT_EQ(ports.dataRegister, 0xE9);
    // Marker values: a refused group must leave the caller's structure as it was.
    ports = {0x11, 0x22};
    EXPECT_FALSE(hw::SioGpioGroupPorts(10, ports));
    EXPECT_EQ(ports.ldn, 0x11);
}

TEST_F(SuperIo, InvalidPinsAreRefusedBeforeAnyPortAccess) {
    // Both limits are tried: 8, 29 and 99 have a units digit over 7, while 100 and 255 belong to
    // groups 10 and 25. The refusal comes after the call's own trace line but before any port is
    // touched.
    for (uint8_t pin : {8, 29, 99, 100, 255}) {
        SimClearTrace();
        SimClearPortLog();
        hw::OemLib::ConfigSioGpio(pin, 0, 1);
        EXPECT_FALSE(hw::OemLib::ReadSioGpioLevel(pin));
        // Converted to int because a uint8_t would be printed as a character.
        EXPECT_EQ(SimPortLogCount(), 0u) << int{pin};
        const std::string p = std::to_string(pin);
        EXPECT_EQ(Trace(), (std::vector<std::string>{
                               "OemLib::ConfigSioGpio, Pin = " + p + ", InOut = 0, Level = 1.\r\n",
                               "Pin Number over 7 or Pin Group over 9.\r\n",
                               "OemLib::ReadSioGpioLevel, Pin = " + p + ".\r\n",
                               "Pin Number over 7 or Pin Group over 9.\r\n",
                           }));
    }
}

}  // namespace
