// The monitor readings, taken from a board whose sensors the test sets, and
// the descriptor words the items take from the BIOS at construction.
#include "items/hwmon/hwm_sensor_table.h"
#include "tests/items/fan/fan_board_fixture.h"

namespace fan_test {
namespace {

// The upper 16 bits tell the kind of reading: 0x0603 temperature, 0x0604 fan speed, 0x0602
// voltage. A later test picks out the fans by this.
constexpr ItemId kCpu = 0x06030012, kPackage = 0x06030015, kBoard = 0x06030020, kVrm = 0x06030021;
constexpr ItemId kCpuFan = 0x06040013, kCpuOptFan = 0x06040050, kChassis1 = 0x06040051, kChassis2 = 0x06040059,
                 kChassis3 = 0x0604005D, kPump = 0x0604005E, kChassis4 = 0x0604005F;
constexpr ItemId kVcore = 0x06020011, k12V = 0x06020080, k5V = 0x06020081, k3V3 = 0x06020082,
                 kMemoryController = 0x06020083, kSystemAgent = 0x06020091;
// Kept in the order of the item table, since the table test compares this list with the chain
// position by position.
constexpr ItemId kReadings[] = {kCpu,      kPackage, kBoard, kVrm,  kCpuFan, kCpuOptFan,        kChassis1, kChassis2,
                                kChassis3, kPump,    kChassis4, kVcore, k12V, k5V, k3V3, kMemoryController, kSystemAgent};

using MonitorItems = FanBoardTest;

// The window byte is a signed 8-bit degree count, and the item answers it times ten: 0xFB is -5
// and gives -50. Bytes from 0xC1 to 0xC7 stand for sensor faults and read as -3000.
TEST_F(MonitorItems, TemperaturesAreSignedTenthsWithTheSensorFaultCodes) {
    struct Case {
        int celsius;
        uint8_t windowByte;
        int32_t value;
    };
    // The fault range is tested at both ends with its neighbours: -64 and -56 are ordinary
    // temperatures, while -63 and -57 are faults.
    const Case cases[] = {{45, 0x2D, 450}, {-5, 0xFB, -50},   {-64, 0xC0, -640}, {-61, 0xC3, -3000},
                          {-63, 0xC1, -3000}, {-57, 0xC7, -3000}, {-56, 0xC8, -560}, {127, 0x7F, 1270}};
    const std::pair<ItemId, uint32_t> sensors[] = {
        {kCpu, SIM_SENSOR_CPU}, {kPackage, SIM_SENSOR_CPU_PACKAGE}, {kBoard, SIM_SENSOR_MOTHERBOARD}, {kVrm, SIM_SENSOR_VRM}};
    // Runs parallel to the sensors above: entry s is the window register of sensor s.
    const uint8_t registers[] = {0x71, 0x52, 0x10, 0x12};
    for (size_t s = 0; s < std::size(sensors); ++s) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << sensors[s].first << std::dec << " at " << c.celsius);
            ASSERT_EQ(SimSensorSetTemperature(sensors[s].second, c.celsius), 0);
            // Checking the simulated byte first separates a wrong board setup from a wrong
            // conversion in the item.
            EXPECT_EQ(SimMonitorWindowPeek(registers[s]), c.windowByte);
            const ItemStatus r = Get(sensors[s].first);
            EXPECT_EQ(r.status, STATUS_OK);
            EXPECT_EQ(r.value, c.value);
        }
    }
}

// The CPU fan follows the CPU temperature: at 70 degrees and above its controller drives 100 %.
TEST_F(MonitorItems, FanCountsBelow165ReadAsStoppedAndTheHighByteIsReadFirst) {
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_CPU, 80), 0);
    struct Case {
        uint32_t rpm;
        uint8_t high, low;
        int32_t value;
    };
    // A count is high * 256 + low, so 0x07 and 0xD0 give 1792 + 208 = 2000. The rows 164 and 165
    // sit on either side of the threshold, and 164 must read as 0 although its low byte is not
    // zero.
    const Case cases[] = {{0, 0x00, 0x00, 0}, {164, 0x00, 0xA4, 0}, {165, 0x00, 0xA5, 165}, {2000, 0x07, 0xD0, 2000},
                          {7200, 0x1C, 0x20, 7200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        ASSERT_EQ(SimFanSet(0, c.rpm, 2), 0);
        EXPECT_EQ(SimMonitorWindowPeek(0x3C), c.high);
        EXPECT_EQ(SimMonitorWindowPeek(0x3D), c.low);
        // Cleared right before the call, so that the log holds the accesses of this one reading.
        SimClearPortLog();
        const ItemStatus r = Get(kCpuFan);
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.value, c.value);
        std::vector<uint16_t> windowPorts;
        for (uint32_t i = 0; i < SimPortLogCount(); ++i) {
            SimPortAccess a{};
            SimPortLogEntry(i, &a);
            // Other ports are used during the call too, so only those of the window are kept. A
            // window register's port is 0xA00 plus its number, hence 0xA3C for the high byte at
            // 0x3C.
            if (a.port >= 0xA00 && a.port <= 0xAFF) windowPorts.push_back(a.port);
        }
        EXPECT_EQ(windowPorts, (std::vector<uint16_t>{0xA3C, 0xA3D}));
    }
}

TEST_F(MonitorItems, FanSpeedsFollowTheirControllersDutyAndTheTachometerDivisor) {
    ASSERT_EQ(SimFanSet(0, 2000, 2), 0);
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_CPU, 20), 0);  // bottom of the curve: 60 %
    EXPECT_EQ(SimFanDuty(0), 60);
    // The fan's full speed scales with the duty: 2000 * 60 % = 1200, and at 70 % it is 1400.
    EXPECT_EQ(Get(kCpuFan).value, 1200);
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_CPU, 45), 0);  // 70 %
    EXPECT_EQ(Get(kCpuFan).value, 1400);
    // A fan giving four pulses a turn on an input set for two reads double.
    ASSERT_EQ(SimFanSet(0, 2000, 4), 0);
    // 1400 at 70 % duty times 4 / 2 pulses gives 2800; setting the divisor to 4 as well brings it
    // back to 1400.
    EXPECT_EQ(Get(kCpuFan).value, 2800);
    ASSERT_EQ(SimSensorSetTachDivisor(0, 4), 0);
    EXPECT_EQ(Get(kCpuFan).value, 1400);
    // Each reading has its own tachometer: chassis fan 4 follows the motherboard sensor.
    ASSERT_EQ(SimFanSet(6, 1000, 2), 0);
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_MOTHERBOARD, 70), 0);
    // At 70 degrees the board sensor drives this fan at full duty, so the whole 1000 comes back
    // even though the CPU sensor still stands at 45.
    EXPECT_EQ(Get(kChassis4).value, 1000);
    EXPECT_EQ(Get(kCpuOptFan).value, 0) << "no fan on the OPT input";
}

// The window holds an 8-bit count of the divided pin voltage, and the item turns it back into
// millivolts of the rail. One count is worth 96 mV on 12 V (125 * 96 = 12000), 40 mV on 5 V and 16
// mV on 3.3 V.
TEST_F(MonitorItems, VoltagesAreScaledBackThroughTheirDividers) {
    struct Case {
        ItemId id;
        uint32_t rail, millivolts;
        uint8_t reg, windowByte;
        int32_t value;
    };
    // The 3296 mV row is 206 whole counts of 16 mV, so nothing is lost in rounding. At 9000 mV the
    // byte stops at 255, and 255 * 16 = 4080 is the most this item can report.
    const Case cases[] = {
        {k12V, SIM_MONITOR_RAIL_12V, 12000, 0x04, 125, 12000},
        {k5V, SIM_MONITOR_RAIL_5V, 5000, 0x01, 125, 5000},
        {k3V3, SIM_MONITOR_RAIL_3V3, 3296, 0x03, 206, 3296},
        {kVcore, SIM_MONITOR_RAIL_VCORE, 1243, 0x00, 140, 1243},
        {kMemoryController, SIM_MONITOR_RAIL_MEMORY_CONTROLLER, 1120, 0x0A, 70, 1120},
        {kSystemAgent, SIM_MONITOR_RAIL_SYSTEM_AGENT, 800, 0x0D, 50, 801},  // R1 = R2 = 1 always rounds up
        {k12V, SIM_MONITOR_RAIL_12V, 0, 0x04, 0, 0},
        {kVcore, SIM_MONITOR_RAIL_VCORE, 0, 0x00, 0, 0},
        {k3V3, SIM_MONITOR_RAIL_3V3, 9000, 0x03, 255, 4080},  // the pin saturates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " at " << c.millivolts << " mV");
        ASSERT_EQ(SimSensorSetRail(c.rail, c.millivolts), 0);
        EXPECT_EQ(SimMonitorWindowPeek(c.reg), c.windowByte);
        const ItemStatus r = Get(c.id);
        EXPECT_EQ(r.status, STATUS_OK);
        EXPECT_EQ(r.value, c.value);
    }
}

TEST_F(MonitorItems, WithTheLockHeldByTheFirmwareNoReadingAnswersAndTheWindowIsNotTouched) {
    HoldLockForever();
    // The counters are reset once, after the lock is held, and then add up over the whole loop.
    Quiet();
    for (ItemId id : kReadings) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        const ItemStatus r = Get(id);
        EXPECT_EQ(r.status, STATUS_NO_ANSWER);
        EXPECT_EQ(r.value, test_support::kUntouchedValue);
    }
    EXPECT_EQ(WindowReads(), 0u);
    // With 17 readings this comes to 51000 sleeps. It also shows that one timeout does not make
    // later readings give up early: each goes through its full 3000 attempts.
    EXPECT_EQ(Counter("sleep"), 3000u * std::size(kReadings)) << "3000 attempts a reading";
}

TEST_F(MonitorItems, EveryReadingTakesItsWindowBytesAfreshAndRefusesSetItem) {
    for (ItemId id : kReadings) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        Quiet();
        EXPECT_EQ(Get(id).status, STATUS_OK);
        // A fan speed is 16 bits wide and takes two window bytes; temperatures and voltages take
        // one.
        const bool fan = (id >> 16) == 0x0604;
        EXPECT_EQ(WindowReads(), fan ? 2u : 1u);
        // The BIOS is asked only when the items are built, so a reading must cost no SMI.
        EXPECT_EQ(Counter("smi"), 0u);
        Quiet();
        EXPECT_EQ(Set(id, 1).status, STATUS_UNSUPPORTED);
        EXPECT_EQ(WindowReads(), 0u);
    }
}

// The entries of fanMinimum follow the order of the fans array in the test below; both must change
// together.
struct DescriptorCase {
    const char* profile;
    int32_t cpuDefault, cpuUpper, cpuCount;
    uint32_t fanMinimum[7];  // CPU, OPT, chassis 1-3, pump, chassis 4
    bool chassis1Hidden, chassis2Hidden;
};

TEST_F(MonitorItems, DescriptorsTakeTheBiosLimitsAtConstruction) {
    const ItemId fans[] = {kCpuFan, kCpuOptFan, kChassis1, kChassis2, kChassis3, kPump, kChassis4};
    // The CPU limit in degrees becomes the default in tenths, the upper limit lies 300 above it,
    // and the count covers the steps from 350 to that limit. A limit of 90 gives 900, 1200 and
    // 1200 - 350 + 1 = 851.
    const DescriptorCase cases[] = {
        {"k900b", 750, 1050, 701, {200, 200, 200, 200, 200, 0, 0}, false, false},
        {"k900b-cpu-limit-90", 900, 1200, 851, {200, 200, 200, 200, 200, 0, 0}, false, false},
        {"k900b-fan-low-limits", 750, 1050, 701, {400, 400, 400, 400, 400, 400, 400}, false, false},
        {"k900b-no-chassis-fans", 750, 1050, 701, {200, 200, 200, 200, 200, 0, 0}, true, true},
        {"k900b-no-hwm-status", 750, 1050, 701, {200, 200, 200, 200, 200, 0, 0}, false, false},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.profile);
        Build(c.profile);
        const ItemDescriptor cpu = Info(kCpu);
        EXPECT_EQ(cpu.defaultValue, c.cpuDefault);
        EXPECT_EQ(cpu.upperLimit, c.cpuUpper);
        EXPECT_EQ(cpu.count, c.cpuCount);
        EXPECT_EQ(cpu.minimum, 350u);
        EXPECT_EQ(cpu.lowerLimit, 350);
        for (size_t f = 0; f < std::size(fans); ++f) {
            const ItemDescriptor d = Info(fans[f]);
            EXPECT_EQ(d.minimum, c.fanMinimum[f]) << std::hex << fans[f];
            EXPECT_EQ(d.upperLimit, 7200);
            // The count is not recomputed when the BIOS changes a minimum. It stays 7200 - 200 + 1
            // = 7001 for the first five fans and 7201 for the last two, even in the profile that
            // raises every minimum to 400.
            EXPECT_EQ(d.count, f < 5 ? 7001 : 7201) << "the count stays the table's";
        }
        EXPECT_EQ(Info(kChassis1).flags, ITEM_FLAG_READONLY | (c.chassis1Hidden ? ITEM_FLAG_HIDDEN : 0));
        EXPECT_EQ(Info(kChassis2).flags, ITEM_FLAG_READONLY | (c.chassis2Hidden ? ITEM_FLAG_HIDDEN : 0));
    }
}

TEST_F(MonitorItems, OneChangedVariableByteChangesOneDescriptorWord) {
    struct Case {
        const char* variable;
        const char* guid;
        uint32_t offset, value;
        ItemId id;
        uint32_t minimum;
        uint32_t flags;
    };
    // A low-limit byte of 0 gives minimum 0, and the other values here give 100 * (n + 1): 1 is
    // 200, 3 is 400 and 9 is 1000. These bytes sit at offset 7 of a 28-byte record, so 119 is 4 *
    // 28 + 7 and 147 is 5 * 28 + 7. A presence byte hides its fan at 2 but not at 3, and the last
    // row checks that it leaves other fans alone.
    const Case cases[] = {
        {"QuorKelvoSetupData", kSetupGuid, 7, 3, kCpuFan, 400, ITEM_FLAG_READONLY},
        {"QuorKelvoSetupData", kSetupGuid, 7, 0, kCpuOptFan, 0, ITEM_FLAG_READONLY},
        {"QuorKelvoSetupData", kSetupGuid, 119, 9, kPump, 1000, ITEM_FLAG_READONLY},
        {"QuorKelvoSetupData", kSetupGuid, 147, 1, kChassis4, 200, ITEM_FLAG_READONLY},
        {"QuorHwmDeviceStatus", kSetupGuid, 14, 2, kChassis1, 200, ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN},
        {"QuorHwmDeviceStatus", kSetupGuid, 14, 3, kChassis1, 200, ITEM_FLAG_READONLY},
        {"QuorHwmDeviceStatus", kSetupGuid, 22, 2, kChassis2, 200, ITEM_FLAG_READONLY | ITEM_FLAG_HIDDEN},
        {"QuorHwmDeviceStatus", kSetupGuid, 14, 2, kChassis3, 200, ITEM_FLAG_READONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variable << " +" << c.offset << " = " << c.value);
        // The byte is changed through Build because the descriptors take their words at
        // construction; changing it afterwards would have no effect on them.
        Build("k900b", [&] { SetField(c.variable, c.guid, c.offset, c.value); });
        EXPECT_EQ(Info(c.id).minimum, c.minimum);
        EXPECT_EQ(Info(c.id).flags, c.flags);
    }
}

// The two CPU fan readings share their header's low-limit byte: it is read
// once, and the chain reads each BIOS field it needs exactly once.
TEST_F(MonitorItems, TheChainReadsEachBiosFieldOnce) {
    struct Case {
        uint32_t lowLimit;
        uint32_t minimum;
    };
    // A limit of 0 is tested next to 3 because it is a valid value: if the shared byte were
    // remembered with 0 meaning not read yet, the second CPU fan would read it again and the count
    // would be 10.
    for (const Case& c : {Case{0, 0}, Case{3, 400}}) {
        SCOPED_TRACE(c.lowLimit);
        Build("k900b", [&] { SetField("QuorKelvoSetupData", kSetupGuid, 7, c.lowLimit); });
        // Emptying the slots lets the chain build its items again. The counters are reset after
        // this, so the reads made by Build are not counted.
        for (const ItemEntry& e : HardwareMonitorChain()) *e.slot = nullptr;
        Quiet();
        RunChain(HardwareMonitorChain(), *arena_);
        EXPECT_EQ(Counter("smi"), 9u) << "the CPU limit, six low-limit bytes, two presence bytes";
        EXPECT_EQ(Info(kCpuFan).minimum, c.minimum);
        EXPECT_EQ(Info(kCpuOptFan).minimum, c.minimum);
    }
}

// A missing or zero limit would give a count below 1: the static words stay.
TEST_F(MonitorItems, ACpuLimitLeavingNoRangeKeepsTheStaticDescriptor) {
    struct Case {
        uint32_t limit;
        int32_t defaultValue, upperLimit, count;
    };
    // The count is limit * 10 + 300 - 350 + 1. A limit of 4 gives -9 and keeps the static words,
    // while 5 gives exactly 1 and is the smallest limit taken over: default 50, upper limit 350.
    const Case cases[] = {{0, 750, 1050, 701}, {4, 750, 1050, 701}, {5, 50, 350, 1}, {100, 1000, 1300, 951}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Build("k900b", [&] { SetField("CpuTempMaxLimit", kLimitGuid, 0, c.limit); });
        const ItemDescriptor d = Info(kCpu);
        EXPECT_EQ(d.defaultValue, c.defaultValue);
        EXPECT_EQ(d.upperLimit, c.upperLimit);
        EXPECT_EQ(d.count, c.count);
    }
}

TEST_F(MonitorItems, TheTableOffersTheHeaderThenTheReadingsInOrder) {
    const ItemChain chain = HardwareMonitorChain();
    ASSERT_EQ(chain.size(), 1 + std::size(kReadings));
    EXPECT_EQ(chain[0].descriptor.id, 0x060600A0u);
    EXPECT_EQ(Info(0x060600A0).defaultValue, 3);
    for (size_t i = 0; i < std::size(kReadings); ++i) {
        // These are the table's own descriptors and not the built items, so BIOS limits and hidden
        // flags play no part here.
        const ItemDescriptor& d = chain[i + 1].descriptor;
        EXPECT_EQ(d.id, kReadings[i]);
        EXPECT_EQ(chain[i + 1].offer, Offer::Offered);
        EXPECT_EQ(d.flags, ITEM_FLAG_READONLY);
        EXPECT_EQ(d.step, 1);
        // The minimum is unsigned, so it is cast to keep the arithmetic signed. For the CPU this
        // is 1050 - 350 + 1 = 701.
        EXPECT_EQ(d.count, d.upperLimit - static_cast<int32_t>(d.minimum) + 1) << std::hex << d.id;
    }
}

// Each reading of the table has exactly one sensor row, wired to the window.
TEST(MonitorTable, EveryReadingHasExactlyOneSensorRow) {
    const ItemChain chain = HardwareMonitorChain();
    // The first entry is the header, which has no sensor behind it.
    for (const ItemEntry& e : chain.subspan(1)) {
        size_t rows = 0;
        for (const HwmSensor& s : HwmSensorTable) rows += s.itemId == e.descriptor.id ? 1 : 0;
        // Rows are counted by hand because a lookup by id returns a single row and would not
        // reveal a duplicate.
        EXPECT_EQ(rows, 1u) << std::hex << e.descriptor.id;
        ASSERT_NE(FindHwmSensor(e.descriptor.id), nullptr);
        EXPECT_EQ(FindHwmSensor(e.descriptor.id)->kind, kSensorKindWindow);
    }
    size_t placeholders = 0;
    for (const HwmSensor& s : HwmSensorTable) placeholders += s.itemId == kNoSensorItem ? 1 : 0;
    // Placeholders plus readings must fill the sensor table completely; a row with an id that no
    // item uses would make the table larger than this sum.
    EXPECT_EQ(placeholders + chain.size() - 1, HwmSensorTable.size());
}

}  // namespace
}  // namespace fan_test
