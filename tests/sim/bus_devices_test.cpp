// The simulated SMBus controller, Super I/O chip and chipset pads, driven
// through the driver's port and memory operations as firmware would.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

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

// The core rail as the monitor senses it, from the regulator controller's registers, the
// processor's request and the package's load: VID and offset first, then the load-line's droop.
TEST_F(BusDevices, TheCoreRailIsTheRegulatorsOutputUnderThePackagesLoad) {
    constexpr uint8_t kVr = 0x20;
    struct Case {
        const char* what;
        uint8_t mode1, mode2, manualVid, offset, loadLine0D, loadLine0E;
        uint32_t coreVf;  // the processor's core settings: target 19:8, offset 31:21, 1/1024 V
        uint32_t milliwatts;
        uint32_t railMv;
    };
    const Case cases[] = {
        {"the processor's fused 1.20 V, flat", 0, 0, 0, 0, 0x00, 0x00, 0, 60000, 1200},
        {"manual VID 0xD3 over the request", 0x10, 0, 0xD3, 0, 0x00, 0x00, 0, 60000, 1300},
        {"a manual VID of 0 turns the output off", 0x10, 0, 0x00, 0, 0x88, 0x88, 0, 60000, 0},
        {"offset -10 steps", 0, 0x20, 0, 0xF6, 0x00, 0x00, 0, 60000, 1150},
        {"offset register without its enable", 0, 0, 0, 0xF6, 0x00, 0x00, 0, 60000, 1200},
        // 50 A through the mean of four phase groups (4, 8, 8, 4: 600 uOhm).
        {"unequal phase groups droop by their mean", 0, 0, 0, 0, 0x84, 0x48, 0, 60000, 1170},
        {"no load, no droop", 0, 0, 0, 0, 0xEE, 0xEE, 0, 0, 1200},
        // A 1234 mV target arrives as the nearest VID, 1235 mV.
        {"the request goes in VID steps", 0, 0, 0, 0, 0x00, 0x00, 1264u << 8, 60000, 1235},
        {"a request above the VID range stops at 1.52 V", 0, 0, 0, 0, 0x00, 0x00, 2048u << 8, 60000, 1520},
        {"a request below it at 250 mV", 0, 0, 0, 0, 0x00, 0x00, 0x401u << 21, 0, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SimSelectBoard("k900b"), 0);
        const std::pair<uint8_t, uint8_t> regs[] = {{0x1D, c.mode1}, {0x1E, c.mode2}, {0x14, c.manualVid},
                                                    {0x07, c.offset}, {0x0D, c.loadLine0D}, {0x0E, c.loadLine0E}};
        for (const auto& [reg, value] : regs) ASSERT_EQ(SimSmbusPoke(kVr, reg, value), 0);
        uint32_t vf = 0;
        ASSERT_EQ(SimCpuVfSettings(0, &vf), 0);
        ASSERT_EQ(SimCpuSetVfSettings(0, (vf & 0xFF) | c.coreVf), 0);
        SimSetPackagePowerMilliwatts(c.milliwatts);
        EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_VCORE), c.railMv);
    }
}

// The system agent rail is the processor's own: its fused 1.05 V, or the target set, and the offset.
TEST_F(BusDevices, TheSystemAgentRailIsTheProcessorsSetting) {
    struct Case {
        uint32_t vf;
        uint32_t railMv;
    };
    const Case cases[] = {{0, 1050}, {51u << 21, 1100}, {922u << 8 | 1u << 20, 900}, {922u << 8 | 51u << 21, 950}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vf);
        ASSERT_EQ(SimCpuSetVfSettings(4, c.vf), 0);
        EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_SYSTEM_AGENT), c.railMv);
    }
    ASSERT_EQ(SimSensorSetRail(SIM_MONITOR_RAIL_SYSTEM_AGENT, 1000), 0);
    EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_SYSTEM_AGENT), 1000u) << "a level held wins";
}

}  // namespace
