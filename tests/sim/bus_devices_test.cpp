// The simulated SMBus controller, Super I/O chip and chipset pads, driven
// through the driver's port and memory operations as firmware would.
#include <gtest/gtest.h>

#include <cstdint>

#include "hw/kesmo.h"
#include "sim/control.h"

namespace {

constexpr uint16_t kSmbus = 0xEFA0;

uint8_t In(uint16_t port) {
    uint32_t v = 0;
    GetPortVal(port, &v, 1);
    return static_cast<uint8_t>(v);
}
void Out(uint16_t port, uint8_t value) { SetPortVal(port, value, 1); }

SimSmbusStats SmbusStats() {
    SimSmbusStats s{};
    EXPECT_EQ(SimSmbusStatistics(&s), 0);
    return s;
}

class BusDevices : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
};

// Starts a byte-data read of 0x48 register 0x21 and waits for the end.
uint8_t ByteRead(uint8_t address) {
    Out(kSmbus + 3, 0x21);
    Out(kSmbus + 4, static_cast<uint8_t>(address << 1 | 1));
    Out(kSmbus + 2, 0x48);
    uint8_t status = 0;
    for (int i = 0; i < 1000 && ((status = In(kSmbus)) & 0x1E) == 0; ++i) {
    }
    return status;
}

TEST_F(BusDevices, SmbusStatusBitsAreStickyAndTheSemaphoreIsTakenByReading) {
    EXPECT_EQ(In(kSmbus) & 0x40, 0);     // free: this read takes it
    EXPECT_EQ(In(kSmbus) & 0x40, 0x40);  // taken
    Out(kSmbus, 0x40);
    EXPECT_EQ(In(kSmbus) & 0x40, 0);

    EXPECT_EQ(ByteRead(0x48) & 0x1F, 0x02);
    EXPECT_EQ(In(kSmbus + 5), 0x78);     // the PMIC's VDD setting
    EXPECT_EQ(In(kSmbus) & 0x02, 0x02);  // done stays until cleared
    Out(kSmbus, 0xBF);                   // clears everything but in-use
    EXPECT_EQ(In(kSmbus) & 0xFF, 0x40);

    EXPECT_EQ(ByteRead(0x4C) & 0x1F, 0x04) << "nobody acknowledges 0x4C";
    Out(kSmbus, 0xFF);
    EXPECT_EQ(SmbusStats().hostStatus, 0x00);
}

TEST_F(BusDevices, SmbusIsBusyForTheBusTimeOfItsProtocol) {
    Out(kSmbus + 3, 0x21);
    Out(kSmbus + 4, 0x48 << 1 | 1);
    const uint64_t start = SimVirtualTimeUs();
    Out(kSmbus + 2, 0x4C);  // word data, start
    while ((In(kSmbus) & 0x01) != 0) {
    }
    EXPECT_GE(SimVirtualTimeUs() - start, 530u);
    EXPECT_LE(SimVirtualTimeUs() - start, 532u);
    EXPECT_EQ(In(kSmbus + 5), 0x78);
    EXPECT_EQ(In(kSmbus + 6), 0x00);  // register 0x22 of the PMIC

    // Registers written while a transaction runs are counted: they would redirect it.
    Out(kSmbus, 0xFF);
    Out(kSmbus + 2, 0x48);
    Out(kSmbus + 3, 0x25);
    EXPECT_EQ(SmbusStats().collisions, 1u);
    // A protocol this controller's firmware never uses is refused as an illegal command.
    while ((In(kSmbus) & 0x01) != 0) {
    }
    Out(kSmbus, 0xFF);
    Out(kSmbus + 2, 0x54);  // block, start
    EXPECT_EQ(In(kSmbus) & 0x05, 0x04);
}

TEST_F(BusDevices, SuperIoAnswersOnlyInsideItsKeySequence) {
    auto readReg = [](uint8_t reg) {
        Out(0x2E, reg);
        return In(0x2F);
    };
    SimSioConfigWrite(0x0D, 0xF0, 0x5A);
    EXPECT_EQ(In(0x2F), 0xFF) << "the data port is dead outside configuration mode";
    Out(0x2E, 0x87);
    Out(0x2E, 0x55);
    Out(0x2E, 0x87);
    EXPECT_EQ(SimSioInConfigMode(), 0) << "the two keys must follow each other";
    Out(0x2E, 0x87);
    EXPECT_EQ(SimSioInConfigMode(), 1);
    Out(0x2E, 0x07);
    Out(0x2F, 0x0D);
    EXPECT_EQ(readReg(0xF0), 0x5A);
    Out(0x2F, 0x11);  // index still 0xF0
    EXPECT_EQ(SimSioConfigRead(0x0D, 0xF0), 0x11);
    Out(0x2E, 0xAA);
    EXPECT_EQ(SimSioInConfigMode(), 0);
    Out(0x2F, 0x22);
    EXPECT_EQ(SimSioConfigRead(0x0D, 0xF0), 0x11);
}

TEST_F(BusDevices, MonitorBankSelectIsReachableFromEveryBank) {
    Out(0x295, 0x4E);
    Out(0x296, 0x85);
    Out(0x295, 0x10);
    Out(0x296, 0x33);
    EXPECT_EQ(SimHwmRead(5, 0x10), 0x33);
    EXPECT_EQ(SimHwmRead(0, 0x10), 0x00);
    Out(0x295, 0x4E);
    EXPECT_EQ(In(0x296), 0x85);
}

TEST_F(BusDevices, PadReceiveStateIsTheLinesAndCannotBeWritten) {
    constexpr uint32_t kPad = 0xE06D0800;
    ASSERT_EQ(SimPchPadDrive(kPad, 1), 0);
    KesmoHandle h = 0;
    uint8_t* page = MapPhysToLin(kPad & ~0xFFFu, 0x1000, &h);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[0x800] & 0x02, 0x02);  // an input sees the board's high level
    page[0x800] &= ~0x02;                 // read only: put back when the mapping closes
    UnmapPhysicalMemory(h, page);
    uint32_t word = 0;
    ASSERT_EQ(SimPchPadConfig(kPad, &word), 0);
    EXPECT_EQ(word, 0x0102u);
    EXPECT_EQ(SimPchPadConfig(kPad + 8, &word), -1) << "not a pad's first word";
    EXPECT_EQ(SimPchPadConfig(0xE0700800, &word), -1) << "no GPIO community there";
}

}  // namespace
