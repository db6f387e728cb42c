// The sensors view in-process: how readings are told from the items' answers,
// and what a sample shows when the plug-in cannot read the monitor.
#include <gtest/gtest.h>

#include <string>

#include "host/common/plugin_loader.h"
#include "host/tunectl/sensor_setting.h"
#include "host/tunectl/sensor_watch.h"
#include "host/tunectl/sensors_view.h"
#include "sim/control.h"

namespace {

// Only the fields set here are filled in on purpose; a test that depends on limits adds them with
// Limited(), so a row built by Item() alone should not be checked for limits or alarms.
ItemView Item(ItemId id, const char* name, int32_t value, int32_t status, uint32_t flags = 0) {
    ItemView v;
    v.descriptor.id = id;
    v.descriptor.flags = flags;
    v.name = name;
    v.value = value;
    v.status = status;
    return v;
}

TEST(SensorsView, ReadingsTakeTheirGroupAndUnitFromTheItemKind) {
    // When shown is false, ToSensorReading must give nothing, and group and text are not compared
    // at all.
    struct Case {
        ItemView item;
        bool shown;
        const char* group;
        const char* text;
    };
    // The upper half of the id picks the kind: 0x0603 is a temperature in tenths of a degree (425
    // gives 42.5), 0x0604 a fan in whole rpm, 0x0602 a voltage in thousandths (12096 gives
    // 12.096). The row with -55 checks that the sign survives the split into whole and tenth. A
    // failed status hides the value even when it looks plausible, as 1199 does.
    const Case cases[] = {
        {Item(0x06030012, "CPU", 425, STATUS_OK), true, "temperature", "42.5 °C"},
        {Item(0x06030020, "Motherboard", -55, STATUS_OK), true, "temperature", "-5.5 °C"},
        {Item(0x06030012, "CPU", -3000, STATUS_OK), true, "temperature", "-300.0 °C"},  // the sensor's fault code
        {Item(0x06040013, "CPU Fan", 1360, STATUS_OK | STATUS_DEFAULT), true, "fan", "1360 rpm"},
        {Item(0x06020080, "+12V", 12096, STATUS_OK), true, "voltage", "12.096 V"},
        {Item(0x06020011, "CPU Core Voltage", 1199, STATUS_FAILED), true, "voltage", "no reading (status 0 failed)"},
        {Item(0x06040050, "CPU OPT Fan", 0, STATUS_NO_ANSWER), true, "fan", "no reading (status -1 no answer)"},
        {Item(0x06040051, "Chassis Fan 1", 975, STATUS_OK, ITEM_FLAG_HIDDEN), false, "", ""},  // an absent fan
        {Item(0x00060001, "Item flag", 0x40, STATUS_OK), false, "", ""},  // not the monitor group
        {Item(0x06010001, "Other", 1, STATUS_OK), false, "", ""},         // the monitor group, not a sensor
    };
    for (const Case& c : cases) {
        const auto r = ToSensorReading(c.item);
        ASSERT_EQ(r.has_value(), c.shown) << *c.item.name;
        // A row that is rightly not shown has nothing more to compare, and going on would
        // dereference an empty optional.
        if (!r) continue;
        EXPECT_STREQ(SensorGroupName(r->group), c.group) << *c.item.name;
        EXPECT_EQ(SensorValueText(*r), c.text) << *c.item.name;
        const auto j = SensorJson({*r})[0];
        EXPECT_EQ(j["status"], c.item.status);
        // STATUS_DEFAULT can accompany STATUS_OK, as in the CPU Fan row, so it is masked off
        // before deciding whether a value is due; the "status" field above still carries the
        // unmasked number.
        EXPECT_EQ(j["value"].is_null(), (c.item.status & ~STATUS_DEFAULT) != STATUS_OK) << *c.item.name;
    }
}

TEST(SensorsView, TableGroupsUnderHeadingsWhateverTheOrder) {
    // The readings come in the reverse of the printed order, so the table has to do the grouping
    // itself.
    const std::vector<SensorReading> readings = {
        *ToSensorReading(Item(0x06020082, "+3.3V", 3328, STATUS_OK)),
        *ToSensorReading(Item(0x06040013, "CPU Fan", 1360, STATUS_OK)),
        *ToSensorReading(Item(0x06030012, "CPU", 420, STATUS_OK)),
    };
    // One pair of column widths serves all the groups: names are padded to "CPU Fan" (7) and
    // values right-aligned to "1360 rpm" (8). "42.0 °C" gets one space of padding because it is
    // counted as 7 characters; counted as UTF-8 bytes it would be 8 and get none.
    EXPECT_EQ(SensorTable(readings),
              "Temperatures\n  CPU       42.0 °C\n\nFans\n  CPU Fan  1360 rpm\n\nVoltages\n  +3.3V     3.328 V\n");
}

// The item is taken by value, so the caller's copy keeps its own limits. minimum and lowerLimit
// are separate arguments because a fan is judged by the first and a voltage band can start at the
// second.
ItemView Limited(ItemView item, uint32_t minimum, int32_t lowerLimit, int32_t upperLimit) {
    item.descriptor.minimum = minimum;
    item.descriptor.lowerLimit = lowerLimit;
    item.descriptor.upperLimit = upperLimit;
    return item;
}

// The limits come from the descriptor as each kind of reading advertises them: a temperature's top
// of range, a fan's minimum (its speed low limit, 0 for none), a voltage's band; a limit itself is
// inside, and a reading that failed raises no alarm.
TEST(SensorsView, AlarmsArePastTheLimitsTheItemsAdvertise) {
    // The expected fields are JSON so that null can be told from a number or false: a null min or
    // max is a limit that does not apply, and a null alarm is a reading that could not be judged.
    struct Case {
        ItemView item;
        const char* limits;
        nlohmann::json min, max, alarm;
    };
    // Rows sit on both sides of each limit: 1050 against a high of 1050 is quiet, 1051 is an
    // alarm. A CPU at 100 is below its lowerLimit of 350 and still quiet, since temperatures have
    // no low alarm. The fan at 399 alarms although its lowerLimit is 200, because its minimum is
    // 400. A voltage band of 0..0 means no limits, while 0..1700 is a real band starting at zero.
    const Case cases[] = {
        {Limited(Item(0x06030012, "CPU", 1051, STATUS_OK), 350, 350, 1050), "(high = +105.0 °C)", nullptr, 105.0, true},
        {Limited(Item(0x06030012, "CPU", 1050, STATUS_OK), 350, 350, 1050), "(high = +105.0 °C)", nullptr, 105.0, false},
        {Limited(Item(0x06030012, "CPU", 100, STATUS_OK), 350, 350, 1050), "(high = +105.0 °C)", nullptr, 105.0, false},
        {Limited(Item(0x06030015, "CPU Package", 2000, STATUS_FAILED), 350, 350, 1800), "(high = +180.0 °C)",
         nullptr, 180.0, nullptr},
        {Limited(Item(0x06040013, "CPU Fan", 0, STATUS_OK), 200, 200, 7200), "(min = 200 rpm)", 200, nullptr, true},
        {Limited(Item(0x06040013, "CPU Fan", 399, STATUS_OK), 400, 200, 7200), "(min = 400 rpm)", 400, nullptr, true},
        {Limited(Item(0x06040013, "CPU Fan", 400, STATUS_OK), 400, 200, 7200), "(min = 400 rpm)", 400, nullptr, false},
        {Limited(Item(0x06040013, "CPU Fan", 9000, STATUS_OK), 200, 200, 7200), "(min = 200 rpm)", 200, nullptr, false},
        {Limited(Item(0x0604005E, "AIO Pump", 0, STATUS_OK), 0, 0, 7200), "", nullptr, nullptr, false},
        {Limited(Item(0x06020080, "+12V", 10799, STATUS_OK), 10800, 10800, 13200),
         "(min = +10.800 V, max = +13.200 V)", 10.8, 13.2, true},
        {Limited(Item(0x06020080, "+12V", 13201, STATUS_OK), 10800, 10800, 13200),
         "(min = +10.800 V, max = +13.200 V)", 10.8, 13.2, true},
        {Limited(Item(0x06020080, "+12V", 13200, STATUS_OK), 10800, 10800, 13200),
         "(min = +10.800 V, max = +13.200 V)", 10.8, 13.2, false},
        {Limited(Item(0x06020011, "CPU Core Voltage", 0, STATUS_OK), 0, 0, 1700), "(min = +0.000 V, max = +1.700 V)",
         0.0, 1.7, false},
        {Limited(Item(0x06020011, "CPU Core Voltage", 5000, STATUS_OK), 0, 0, 0), "", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << *c.item.name << " " << c.item.value);
        // Dereferenced without a check because every row has a sensor id and no hidden flag, so a
        // reading exists.
        const SensorReading r = *ToSensorReading(c.item);
        EXPECT_EQ(SensorLimitsText(r), c.limits);
        const nlohmann::json j = SensorJson({r})[0];
        EXPECT_EQ(j["min"], c.min);
        EXPECT_EQ(j["max"], c.max);
        EXPECT_EQ(j["alarm"], c.alarm);
        // Comparing with true makes both false and null count as no alarm here, so the failed
        // reading must not raise one in the summary, the table or the line.
        EXPECT_EQ(AnyAlarm({r}), c.alarm == true);
        const std::string table = SensorTable({r});
        EXPECT_EQ(table.find("ALARM") != std::string::npos, c.alarm == true) << table;
        EXPECT_EQ(SensorLine({r}).find("ALARM") != std::string::npos, c.alarm == true);
    }
}

TEST(SensorsView, AlarmsAreColouredOnlyWhenAsked) {
    const SensorReading fan = *ToSensorReading(Limited(Item(0x06040013, "CPU Fan", 0, STATUS_OK), 200, 200, 7200));
    EXPECT_EQ(SensorTable({fan}, false), "Fans\n  CPU Fan  0 rpm  (min = 200 rpm)  ALARM\n");
    // The escape codes wrap just the word ALARM; the rest of the row is the same as without
    // colour.
    EXPECT_EQ(SensorTable({fan}, true), "Fans\n  CPU Fan  0 rpm  (min = 200 rpm)  \033[1;31mALARM\033[0m\n");
}

TEST(SensorsView, OptionsRefuseWhatIsNoSettingOrPeriod) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Numbers may be decimal or hexadecimal. A temperature takes -128 but not 128, and a rail
    // takes no negative value. The other refusals are a missing value, swapped separators, an
    // unknown kind, an index that is not a number and empty text.
    for (Case c : {Case{"temperature:0=55", true}, Case{"temperature:3=-128", true}, Case{"rail:1=12100", true},
                   Case{"fan:6=0x400", true}, Case{"temperature:0=128", false}, Case{"rail:1=-1", false},
                   Case{"fan:0", false}, Case{"fan=1:0", false}, Case{"tach:0=1", false}, Case{"fan:x=1", false},
                   Case{"", false}}) {
        SensorSetting s;
        std::string error;
        EXPECT_EQ(ParseSensorSetting(c.text, s, error), c.ok) << c.text;
        // The error string is new for each row, so a message left from an earlier refusal cannot
        // satisfy this check.
        EXPECT_EQ(error.empty(), c.ok) << c.text;
    }
    struct WatchCase {
        const char* watch;
        const char* samples;
        bool ok;
    };
    // Both texts empty means no watching and is accepted. A period is a whole number from 1 to
    // 3600, and a sample count needs a period and cannot be 0.
    for (WatchCase c : {WatchCase{"", "", true}, WatchCase{"1", "", true}, WatchCase{"3600", "2", true},
                        WatchCase{"0", "", false}, WatchCase{"3601", "", false}, WatchCase{"1.5", "", false},
                        WatchCase{"", "2", false}, WatchCase{"1", "0", false}}) {
        WatchPlan plan;
        std::string error;
        EXPECT_EQ(ParseWatchPlan(c.watch, c.samples, plan, error), c.ok) << c.watch << " " << c.samples;
    }
}

// The plug-in loaded here as tunectl loads it, on a board whose firmware keeps the global lock.
TEST(SensorsView, ASampleWithTheLockRefusedShowsNoMadeUpValue) {
    ASSERT_EQ(SimSelectBoard(SimBoardName()), 0);
    NemloClear();
    LoadedLibrary plugin;
    ASSERT_TRUE(plugin.Load("tunelink32")) << plugin.Error();
    ASSERT_EQ(SimSensorSetTemperature(SIM_SENSOR_CPU, 61), 0);
    // This sample proves that the readings work before the lock is taken, so the missing values
    // below can be put down to the lock.
    const auto before = SampleSensors();
    ASSERT_EQ(before.size(), 17u);
    EXPECT_EQ(SensorValueText(before[0]), "61.0 °C");

    ASSERT_EQ(SimFirmwareHoldGlobalLock(1000000), 1);
    const auto during = SampleSensors();
    // The list keeps its length: a sensor that cannot be read stays in it without a value, and is
    // neither dropped nor shown with the 61 degrees sampled before.
    ASSERT_EQ(during.size(), 17u);
    for (const SensorReading& r : during) {
        EXPECT_FALSE(r.value.has_value()) << r.name;
        EXPECT_NE(SensorValueText(r).find("no reading"), std::string::npos) << r.name;
    }
    plugin.Unload();
}

}  // namespace
