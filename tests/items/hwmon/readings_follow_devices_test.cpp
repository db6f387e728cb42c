// The monitor's readings follow the devices that drive its rails and fans:
// a setting made through the plug-in shows in the next reading, within the
// resolution of the pin's step behind its divider, and a level the test sets
// for a rail holds it whatever its source does.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "items/cpu/ratio_staging.h"
#include "items/hwmon/hwm_sensor_table.h"
#include "tests/support/chain_board.h"

namespace {

using test_support::ChainBoard;

constexpr ItemId kVcoreReading = 0x06020011, k12VReading = 0x06020080, k5VReading = 0x06020081,
                 k3V3Reading = 0x06020082, kMemoryControllerReading = 0x06020083, kSystemAgentReading = 0x06020091;
constexpr ItemId kCpuFanReading = 0x06040013;
constexpr ItemId kVrmCoreVoltage = 0x03020027, kMemoryControllerVoltage = 0x0302001B;
constexpr ItemId kCoreSvidVoltage = 0x030D0012, kSystemAgentVoltage = 0x030D0022;
constexpr ItemId kCpuLoadLine = 0x0E080020;
constexpr ItemId kSoftwareTemperatures = 0x04060022, kCpuLowSpeed = 0x040D001D;
constexpr uint32_t kEnd = 0xFFFFFFFF;

// What the default board draws and how its core loop comes out of reset.
constexpr int32_t kPackageMilliwatts = 45000;
constexpr int32_t kPowerOnLoadLineMicroohms = 800;

// How far a reading may lie from its rail: half a pin step, and the millivolt the pin's level
// loses to truncation, scaled back through the divider, plus the reading's own rounding.
int32_t Resolution(ItemId reading) {
    const plugin::HwmSensor* s = plugin::FindHwmSensor(reading);
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return 0;
    const bool wide = s->reg == 0x02 || s->reg == 0x03 || (s->reg >= 0x07 && s->reg <= 0x0B) || s->reg == 0x10;
    const int64_t step = wide ? 16 : 8;
    const int64_t r1 = static_cast<uint32_t>(s->r1), r2 = static_cast<uint32_t>(s->r2);
    const int64_t scaleNum = r1 + r2 == 0 ? 1 : r1 + r2, scaleDen = r1 + r2 == 0 ? 1 : r2;
    return static_cast<int32_t>(((step / 2 + 1) * scaleNum + scaleDen - 1) / scaleDen + 1);
}

class ReadingsFollowDevices : public ChainBoard {
protected:
    void SetUp() override { Build("k900b"); }

    void Build(const char* profile) {
        SelectBoard(profile, [] {
            for (uint8_t* table : {plugin::PCoreLiveRatios, plugin::PCoreBiosRatios, plugin::ECoreLiveRatios,
                                   plugin::ECoreBiosRatios})
                std::memset(table, 0, plugin::kCoreGroups);
        });
        RunChains({plugin::CpuTuningChain(), plugin::FanControlChain(), plugin::HardwareMonitorChain(),
                   plugin::VrmChain()});
        Quiet();
    }

    // A reading through the plug-in, checked to lie within the pin's resolution of the rail.
    static int32_t Reading(ItemId reading, uint32_t rail) {
        const ItemStatus r = Get(reading);
        EXPECT_EQ(r.status, STATUS_OK) << std::hex << reading;
        const int32_t railMv = static_cast<int32_t>(SimSensorRail(rail));
        EXPECT_LE(std::abs(r.value - railMv), Resolution(reading))
            << std::hex << reading << std::dec << " reads " << r.value << " of a rail at " << railMv;
        return r.value;
    }
    // The core output as its regulator delivers it under the package's load.
    static int32_t LoadedCore(int32_t setPointMv, int32_t loadLineMicroohms) {
        const int64_t milliamps = int64_t{kPackageMilliwatts} * 1000 / setPointMv;
        return setPointMv - static_cast<int32_t>(milliamps * loadLineMicroohms / 1000000);
    }
    static int32_t RegulatorMv(uint32_t rail) {
        int32_t mv = 0;
        EXPECT_EQ(SimRailMillivolts(rail, &mv), 0) << rail;
        return mv;
    }
    ItemStatus SetList(ItemId id, std::vector<uint32_t> pairs) { return SetWords(id, std::move(pairs)); }
};

// The core voltage, the memory controller voltage and a fan's duty, each set through the plug-in
// and seen in the next reading.
TEST_F(ReadingsFollowDevices, ACoreVoltageAMemoryControllerVoltageAndAFanDutyShowInTheNextReadings) {
    ASSERT_EQ(SimFanSet(0, 2000, 2), 0);
    ASSERT_EQ(SimPackagePowerMilliwatts(), static_cast<uint32_t>(kPackageMilliwatts));
    // As the board comes up: 1.20 V requested, 30 mV of droop; the memory controller at 1.116 V.
    EXPECT_EQ(Reading(kVcoreReading, SIM_MONITOR_RAIL_VCORE), 1172);
    EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_VCORE), 1170u);
    EXPECT_EQ(Reading(kMemoryControllerReading, SIM_MONITOR_RAIL_MEMORY_CONTROLLER), 1120);

    // +20 offset steps of 5 mV on the core output: 1.30 V set, 27 mV of droop at the higher voltage.
    ASSERT_EQ(Set(kVrmCoreVoltage, 127 + 20, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(RegulatorMv(SIM_RAIL_CPU_CORE), 1300);
    EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_VCORE), 1273u);
    EXPECT_EQ(Reading(kVcoreReading, SIM_MONITOR_RAIL_VCORE), 1270);

    // Memory controller index 20: nine 10 mV steps above its default.
    ASSERT_EQ(Set(kMemoryControllerVoltage, 20, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_MEMORY_CONTROLLER), 1206u);
    EXPECT_EQ(Reading(kMemoryControllerReading, SIM_MONITOR_RAIL_MEMORY_CONTROLLER), 1200);

    // The CPU fan's controller fed 45 degrees runs at 70 %; its low-speed switch halves that.
    ASSERT_EQ(SetWords(kSoftwareTemperatures, {0, 45, kEnd}).status, STATUS_OK);
    EXPECT_EQ(Get(kCpuFanReading).value, 1400);
    ASSERT_EQ(SetWords(kSoftwareTemperatures, {0, 70, kEnd}).status, STATUS_OK);
    EXPECT_EQ(Get(kCpuFanReading).value, 2000);
    uint8_t lowSpeed[2] = {1, 0};
    ASSERT_EQ(SetBlock(kCpuLowSpeed, lowSpeed, 2).status, STATUS_OK);
    EXPECT_EQ(Get(kCpuFanReading).value, 1000);

    // Without OP_APPLY the regulators are not touched, and nothing moves.
    ASSERT_EQ(Set(kVrmCoreVoltage, 127 - 40, OP_STORE).status, STATUS_OK);
    EXPECT_EQ(Reading(kVcoreReading, SIM_MONITOR_RAIL_VCORE), 1270);
}

// Each monitor rail against the device that drives it: a change at the source moves that rail
// alone, and by what the source now delivers.
TEST_F(ReadingsFollowDevices, EachRailFollowsItsOwnSourceAndNoOther) {
    struct Rail {
        ItemId reading;
        uint32_t rail;
    };
    const Rail rails[] = {{kVcoreReading, SIM_MONITOR_RAIL_VCORE},
                          {k12VReading, SIM_MONITOR_RAIL_12V},
                          {k5VReading, SIM_MONITOR_RAIL_5V},
                          {k3V3Reading, SIM_MONITOR_RAIL_3V3},
                          {kMemoryControllerReading, SIM_MONITOR_RAIL_MEMORY_CONTROLLER},
                          {kSystemAgentReading, SIM_MONITOR_RAIL_SYSTEM_AGENT}};
    struct Change {
        const char* what;
        std::function<void()> apply;
        int32_t vcoreMv, memoryControllerMv, systemAgentMv;
    };
    const int32_t core = LoadedCore(1200, kPowerOnLoadLineMicroohms);
    const Change changes[] = {
        {"as the board comes up", [] {}, core, 1116, 1050},
        // The regulator's offset register, through the VRM voltage item: -60 mV.
        {"core offset -12 steps", [this] { EXPECT_EQ(Set(kVrmCoreVoltage, 127 - 12, OP_APPLY).status, STATUS_OK); },
         LoadedCore(1140, kPowerOnLoadLineMicroohms), 1116, 1050},
        // The processor's request over SVID: a 1.35 V target for the cores.
        {"core SVID target 1350 mV",
         [this] { EXPECT_EQ(SetList(kCoreSvidVoltage, {1, 1350 - 250, 2, 1, kEnd, 0}).status, STATUS_OK); },
         LoadedCore(1350, kPowerOnLoadLineMicroohms), 1116, 1050},
        // The processor's offset on the same request: -100 mV.
        {"core SVID offset -100 mV",
         [this] { EXPECT_EQ(SetList(kCoreSvidVoltage, {0, 999 - 100, kEnd, 0}).status, STATUS_OK); },
         LoadedCore(1100, kPowerOnLoadLineMicroohms), 1116, 1050},
        // Load-line calibration level 8 (flat) takes the droop away; level 1 (1.4 mOhm) deepens it.
        {"load-line flat", [this] { EXPECT_EQ(Set(kCpuLoadLine, 7).status, STATUS_OK); }, 1200, 1116, 1050},
        {"load-line 1.4 mOhm", [this] { EXPECT_EQ(Set(kCpuLoadLine, 0).status, STATUS_OK); },
         LoadedCore(1200, 1400), 1116, 1050},
        {"memory controller index 0", [this] { EXPECT_EQ(Set(kMemoryControllerVoltage, 0).status, STATUS_OK); },
         core, 1006, 1050},
        {"system agent offset +50 mV",
         [this] { EXPECT_EQ(SetList(kSystemAgentVoltage, {0, 50, kEnd, 0}).status, STATUS_OK); }, core, 1116, 1100},
        {"system agent target 900 mV",
         [this] { EXPECT_EQ(SetList(kSystemAgentVoltage, {1, 900 - 700, 2, 1, kEnd, 0}).status, STATUS_OK); },
         core, 1116, 900},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Build("k900b");
        c.apply();
        EXPECT_EQ(static_cast<int32_t>(SimSensorRail(SIM_MONITOR_RAIL_VCORE)), c.vcoreMv);
        EXPECT_EQ(static_cast<int32_t>(SimSensorRail(SIM_MONITOR_RAIL_MEMORY_CONTROLLER)), c.memoryControllerMv);
        EXPECT_EQ(static_cast<int32_t>(SimSensorRail(SIM_MONITOR_RAIL_SYSTEM_AGENT)), c.systemAgentMv);
        EXPECT_EQ(RegulatorMv(SIM_RAIL_MEMORY_CONTROLLER), c.memoryControllerMv);
        // The power supply's rails have no regulator on the board and never move.
        EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_12V), 12096u);
        EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_5V), 5040u);
        EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_3V3), 3328u);
        for (const Rail& r : rails) Reading(r.reading, r.rail);
    }
}

// The core output's droop is the package's current through the load-line: no load, no droop.
TEST_F(ReadingsFollowDevices, TheCoreRailDroopsWithThePackagesLoad) {
    struct Case {
        uint32_t milliwatts;
        uint32_t railMv;
        int32_t reading;
    };
    const Case cases[] = {{0, 1200, 1199}, {45000, 1170, 1172}, {120000, 1120, 1119}, {240000, 1040, 1039}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliwatts);
        SimSetPackagePowerMilliwatts(c.milliwatts);
        EXPECT_EQ(SimSensorRail(SIM_MONITOR_RAIL_VCORE), c.railMv);
        EXPECT_EQ(Reading(kVcoreReading, SIM_MONITOR_RAIL_VCORE), c.reading);
    }
}

// A board whose regulator is not there, or whose SMBus the plug-in cannot reach, still reads its
// rails: without the controller the core rail sits at its nominal level whatever the processor asks;
// without the bus the regulators run at their power-on settings and the processor's requests still
// reach the core output over SVID.
TEST_F(ReadingsFollowDevices, BoardsWithoutTheRegulatorOrTheBusReadPowerOnLevels) {
    struct Case {
        const char* profile;
        int32_t vcoreMv;
        int32_t vcoreAfterVrmSetMv, memoryControllerAfterSetMv;  // core +40 steps, memory controller index 40
        int32_t vcoreAfterSvidMv;                                // a 1.30 V request from the processor
    };
    const int32_t core = LoadedCore(1200, kPowerOnLoadLineMicroohms);
    const Case cases[] = {
        {"k900b-no-vr", 1200, 1200, 1406, 1200},
        {"k900b-no-smbus", core, core, 1116, LoadedCore(1300, kPowerOnLoadLineMicroohms)},
        // Fixed-voltage programming: index 167 is VID 238, 1.435 V, put in force over the request.
        {"k900b-vr-fixed", core, LoadedCore(1435, kPowerOnLoadLineMicroohms), 1406,
         LoadedCore(1300, kPowerOnLoadLineMicroohms)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Build(c.profile);
        EXPECT_EQ(static_cast<int32_t>(SimSensorRail(SIM_MONITOR_RAIL_VCORE)), c.vcoreMv);
        // Where the bus or the controller is missing the set fails; the rails say what reached a regulator.
        Set(kVrmCoreVoltage, 127 + 40, OP_APPLY);
        Set(kMemoryControllerVoltage, 40, OP_APPLY);
        EXPECT_EQ(static_cast<int32_t>(SimSensorRail(SIM_MONITOR_RAIL_VCORE)), c.vcoreAfterVrmSetMv);
        EXPECT_EQ(static_cast<int32_t>(SimSensorRail(SIM_MONITOR_RAIL_MEMORY_CONTROLLER)),
                  c.memoryControllerAfterSetMv);
        Reading(kVcoreReading, SIM_MONITOR_RAIL_VCORE);
        Reading(kMemoryControllerReading, SIM_MONITOR_RAIL_MEMORY_CONTROLLER);
        Build(c.profile);
        ASSERT_EQ(SetList(kCoreSvidVoltage, {1, 1300 - 250, 2, 1, kEnd, 0}).status, STATUS_OK);
        EXPECT_EQ(static_cast<int32_t>(SimSensorRail(SIM_MONITOR_RAIL_VCORE)), c.vcoreAfterSvidMv);
        Reading(kVcoreReading, SIM_MONITOR_RAIL_VCORE);
    }
}

// A level set for a rail (the tools' --sensor) wins over its source for the rest of the run, and
// holds through later changes at the source; other rails keep following theirs.
TEST_F(ReadingsFollowDevices, ALevelSetForARailWinsOverItsSource) {
    ASSERT_EQ(SimSensorSetRail(SIM_MONITOR_RAIL_VCORE, 1243), 0);
    EXPECT_EQ(Get(kVcoreReading).value, 1243);
    ASSERT_EQ(Set(kVrmCoreVoltage, 127 + 20, OP_APPLY).status, STATUS_OK);
    ASSERT_EQ(SetList(kCoreSvidVoltage, {1, 1400 - 250, 2, 1, kEnd, 0}).status, STATUS_OK);
    EXPECT_EQ(Get(kVcoreReading).value, 1243) << "held, whatever the regulator now gives";
    ASSERT_EQ(Set(kMemoryControllerVoltage, 20, OP_APPLY).status, STATUS_OK);
    EXPECT_EQ(Get(kMemoryControllerReading).value, 1200) << "the other rails still follow";
    ASSERT_EQ(SimSensorSetRail(SIM_MONITOR_RAIL_MEMORY_CONTROLLER, 0), 0);
    EXPECT_EQ(Get(kMemoryControllerReading).value, 0) << "a level of 0 holds too";
    // A fresh board forgets the levels set.
    Build("k900b");
    EXPECT_EQ(Get(kVcoreReading).value, 1172);
    EXPECT_EQ(Get(kMemoryControllerReading).value, 1120);
}

}  // namespace
