// The value rule, the value reader and the set runner against the real
// plug-in on the simulated board: what reaches the processor's registers,
// its mailbox settings and the BIOS settings, and what is refused with which
// reason before the plug-in is called.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tunectl/item_set.h"
#include "host/tunectl/item_view.h"
#include "host/tunectl/value_input.h"
#include "host/tunectl/value_rule.h"
#include "tests/support/plugin_host.h"

namespace {

using test_support::PluginHost;

constexpr ItemId kPCoreRatio = 0x03060013, kECoreRatio = 0x03060015;
constexpr uint32_t kPCoreLimits = 0x1AD, kECoreLimits = 0x650;
constexpr const char* kOcmr = "VARSTORE_OCMR_SETTINGS_NAME";
constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";

ItemView Item(ItemId id) {
    const auto entry = FindEntry(id);
    EXPECT_TRUE(entry.has_value()) << std::hex << id;
    return entry ? ReadItem(*entry) : ItemView{};
}

uint8_t LimitByte(uint32_t msr, int group) { return static_cast<uint8_t>(SimReadMsr(msr) >> (8 * group)); }

SetValue Value(int32_t v) {
    SetValue s;
    s.value = v;
    return s;
}

class ItemSet : public ::testing::Test {
protected:
    void Start(const char* board = "k900b") { ASSERT_TRUE(host_.Start(board)) << host_.Error(); }
    PluginHost host_{TUNELINK_PATH};
};

// Live (with OP_APPLY): each staged group's byte of the turbo ratio limit register takes its ratio at
// the commit, the other groups' bytes stay; the performance cores' largest ratio becomes the core
// domain's ceiling in the mailbox on the unlocked processor.
TEST_F(ItemSet, TheRatioProtocolReachesTheProcessorPerGroup) {
    struct Case {
        const char* what;
        ItemId id;
        uint32_t msr;
        std::vector<GroupValue> groups;
    };
    const std::vector<Case> cases = {
        {"group 0, the default", kPCoreRatio, kPCoreLimits, {{0, Value(20)}}},
        {"group 2 alone", kPCoreRatio, kPCoreLimits, {{2, Value(22)}}},
        {"groups 1 and 7, different ratios", kPCoreRatio, kPCoreLimits, {{1, Value(10)}, {7, Value(30)}}},
        {"an efficient-core group", kECoreRatio, kECoreLimits, {{3, Value(5)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        const int32_t minimum = static_cast<int32_t>(Item(c.id).descriptor.minimum & 0xFFFFFF);
        const uint64_t before = SimReadMsr(c.msr);
        SetRequest request;
        request.id = c.id;
        request.groups = c.groups;
        const SetResult result = RunSet(request);
        EXPECT_EQ(result.status, STATUS_OK);
        EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
        // select, stage for every group; then select 0xFF and the ratio item once more, the same bits
        ASSERT_EQ(result.steps.size(), 2 * c.groups.size() + 2);
        EXPECT_EQ(result.steps[result.steps.size() - 2].value, 0xFF);
        for (const SetStep& s : result.steps) EXPECT_EQ(s.operation, uint32_t{OP_STORE | OP_APPLY});
        int32_t largest = 0;
        for (int g = 0; g < 8; ++g) {
            const GroupValue* staged = nullptr;
            for (const GroupValue& v : c.groups)
                if (v.group == g) staged = &v;
            const uint8_t expected = staged ? static_cast<uint8_t>(staged->value.value + minimum)
                                            : static_cast<uint8_t>(before >> (8 * g));
            EXPECT_EQ(LimitByte(c.msr, g), expected) << "group " << g;
            if (staged) largest = std::max(largest, staged->value.value + minimum);
        }
        ASSERT_EQ(result.readBack.size(), c.groups.size());
        for (const ReadBack& r : result.readBack) EXPECT_TRUE(r.held) << r.text;
        uint32_t core = 0;
        ASSERT_EQ(SimCpuVfSettings(0, &core), 0);
        if (c.id == kPCoreRatio) {
            EXPECT_EQ(core & 0xFF, static_cast<uint32_t>(largest)) << "the core domain's ratio ceiling";
        }
    }
}

// --store alone: the staged groups go to the BIOS's overclocking settings at the commit (one byte a
// group from offset 0x38, and 2 at 0x37), and the processor's registers stay as they were.
TEST_F(ItemSet, TheBiosPathStoresEachStagedGroupAndLeavesTheRegisters) {
    Start();
    const int32_t minimum = static_cast<int32_t>(Item(kPCoreRatio).descriptor.minimum & 0xFFFFFF);
    const uint64_t registers = SimReadMsr(kPCoreLimits);
    SetRequest request;
    request.id = kPCoreRatio;
    request.operation = OP_STORE;
    request.groups = {{0, Value(12)}, {5, Value(14)}};
    const SetResult result = RunSet(request);
    EXPECT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(SimReadMsr(kPCoreLimits), registers);
    for (const auto& [offset, expected] : {std::pair<uint32_t, uint32_t>{0x38, 12 + minimum}, {0x38 + 5, 14 + minimum},
                                           {0x37, 2}}) {
        uint32_t v = 0;
        ASSERT_EQ(SimReadVariableField(kOcmr, kOcmrGuid, offset, 1, &v), 0);
        EXPECT_EQ(v, expected) << "offset " << std::hex << offset;
    }
    // The running processor reads as before: the tool says so, it claims nothing.
    EXPECT_EQ(result.warnings.size(), 2u);
}

// The setting list reaches the domain's settings in the mailbox: offset and target in 1/1024 V
// (bits 31:21 and 19:8), the mode in bit 20, the ratio ceiling kept.
TEST_F(ItemSet, AnInternalVoltageOffsetAndTargetReachTheMailboxSettings) {
    struct Case {
        ItemId id;
        uint32_t domain;
        const char* text;
        int32_t offset1024, target1024;
        uint32_t mode;
    };
    for (const Case& c : {Case{0x030D0012, 0, "offset=-125mV target=1250mV mode=1", -128, 1280, 1},
                          Case{0x030D0028, 2, "target=1.25V mode=1 offset=125mV", 128, 1280, 1},
                          Case{0x030D0022, 4, "offset=250mV target=1000mV mode=1", 256, 1024, 1},
                          Case{0x030D0026, 5, "offset=-250mV", -256, 0, 0}}) {
        SCOPED_TRACE(c.text);
        Start();
        uint32_t before = 0;
        ASSERT_EQ(SimCpuVfSettings(c.domain, &before), 0);
        const ValueInput input = ParseValueText(Item(c.id), c.text);
        ASSERT_TRUE(input.value) << input.refusal;
        SetRequest request;
        request.id = c.id;
        request.value = *input.value;
        const SetResult result = RunSet(request);
        EXPECT_EQ(result.status, STATUS_OK);
        EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
        uint32_t packed = 0;
        ASSERT_EQ(SimCpuVfSettings(c.domain, &packed), 0);
        EXPECT_EQ(static_cast<int32_t>(packed) >> 21, c.offset1024);
        EXPECT_EQ((packed >> 8) & 0xFFF, static_cast<uint32_t>(c.target1024));
        EXPECT_EQ((packed >> 20) & 1, c.mode);
        EXPECT_EQ(packed & 0xFF, before & 0xFF) << "the ratio ceiling stays";
    }
}

TEST_F(ItemSet, TheValueRuleIsTheRangeWidenedOnlyWhereAnItemTakesMore) {
    Start();
    struct Case {
        ItemId id;
        int64_t value;
        const char* refusal;  // empty: accepted
    };
    for (const Case& c : {
             Case{kPCoreRatio, 55, ""},
             Case{kPCoreRatio, 56, "0x03060013 Performance Core Ratio: 56 is outside 0..55 (ratio 30..85)"},
             Case{kPCoreRatio, -1, "0x03060013 Performance Core Ratio: -1 is outside 0..55 (ratio 30..85)"},
             Case{0x04070010, 2, ""},  // "CPU Fan": the fan setup byte holds 0, 1 and 2
             Case{0x04070040, 3, "0x04070040 AUX4 Fan: 3 is outside 0..2"},
             Case{0x030600F0, 0xFF, ""},  // a core select's commit
             Case{0x030600F0, 8, "0x030600F0 Physical performance core select: 8 is outside 0..7 or 255 (commit)"},
             Case{0x030600F5, 4, "0x030600F5 Physical efficient core select: 4 is outside 0..3 or 255 (commit)"},
             Case{0x0302001B, 101, "0x0302001B Memory Controller Voltage: 101 is outside 0..100 (1006.00..2006.00 mV)"},
             Case{0x03010011, 49801, "0x03010011 BCLK Frequency: 49801 is outside 0..49800 (40.000..538.000 MHz)"},
             Case{0x09080000, 6, "0x09080000 Vexo Overclocking: 6 is outside 0..5"},
             Case{0x0B070061, 255, ""},  // no range: any 32-bit value
             Case{0x0B070061, -2147483648LL, ""},
         }) {
        const ItemView item = Item(c.id);
        const auto why = Refusal(item.descriptor, item.name ? item.name->c_str() : nullptr, c.value);
        EXPECT_EQ(why.value_or(""), c.refusal) << std::hex << c.id << " " << std::dec << c.value;
    }
}

TEST_F(ItemSet, LabelsRatiosAndUnitsAreReadAndWhatIsNotIsRefusedWithTheForms) {
    Start();
    struct Case {
        ItemId id;
        const char* text;
        int32_t value;        // when accepted
        const char* refusal;  // a part of the reason; empty: accepted
    };
    for (const Case& c : {
             Case{0x09080000, "Manual", 1, ""},
             Case{0x09080000, "mEMORY epp", 5, ""},
             Case{0x09080000, "prof", 3, ""},  // the one label it begins
             Case{0x09080000, "3", 3, ""},
             Case{0x09080000, "Turbo", 0, "\"Turbo\" is not a value it takes; give an index 0..5, or a label: Auto, Manual, Profile, Memory EPP"},
             Case{0x0E080020, "level", 0, "\"level\" is ambiguous: it begins Level 1, Level 2"},
             Case{0x0E080020, "Level 7", 6, ""},
             Case{0x0E080021, "120%", 2, ""},
             Case{kPCoreRatio, "ratio:50", 20, ""},
             Case{kPCoreRatio, "RATIO 85", 55, ""},
             Case{kPCoreRatio, "ratio:86", 0, "\"ratio:86\" (index 56) is outside 0..55 (ratio 30..85)"},
             Case{kPCoreRatio, "ratio:5x", 0, "or ratio:N"},
             Case{kPCoreRatio, "56", 0, "56 is outside 0..55 (ratio 30..85)"},  // a bare number is the index
             Case{0x03010011, "100MHz", 6000, ""},
             Case{0x03010011, "100.01 MHz", 6001, ""},
             Case{0x03010011, "100000kHz", 6000, ""},
             Case{0x03010011, "100.005MHz", 0, "is not on its steps"},
             Case{0x0302001B, "1106mV", 10, ""},
             Case{0x0302001B, "1.116V", 11, ""},
             Case{0x0302001B, "1100mV", 0, "\"1100mV\" is not on its steps: 1006.00 mV and every 10.00 mV from there"},
             Case{0x0302001B, "1106", 0, "1106 is outside 0..100 (1006.00..2006.00 mV)"},
             Case{0x0302001B, "2016mV", 0, "\"2016mV\" (index 101) is outside 0..100 (1006.00..2006.00 mV)"},
             Case{0x0302001B, "1106 W", 0, "or <number>mV"},
             Case{0x030E0016, "1100mV", 60, ""},
             Case{0x0B060081, "95W", 95, ""},
             Case{0x0E010025, "300kHz", 1, ""},
             Case{0x03060F0A, "3 bins", 3, ""},
             Case{0x0B070061, "on", 0, "\"on\" is not a 32-bit value"},
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.text);
        const ValueInput input = ParseValueText(Item(c.id), c.text);
        if (std::string(c.refusal).empty()) {
            ASSERT_TRUE(input.value) << input.refusal;
            EXPECT_EQ(input.value->value, c.value);
            EXPECT_FALSE(input.value->hasSettings);
        } else {
            EXPECT_FALSE(input.value);
            EXPECT_NE(input.refusal.find(c.refusal), std::string::npos) << input.refusal;
        }
    }
    // --raw sends what the rule refuses, but never what it cannot read.
    EXPECT_EQ(ParseValueText(Item(kPCoreRatio), "56", true).value->value, 56);
    EXPECT_EQ(ParseValueText(Item(kPCoreRatio), "ratio:86", true).value->value, 56);
    EXPECT_FALSE(ParseValueText(Item(kPCoreRatio), "fifty", true).value);
}

TEST_F(ItemSet, SettingListsAreReadByKeyWithUnitsOrIndexes) {
    Start();
    struct Case {
        ItemId id;
        const char* text;
        std::vector<std::pair<uint32_t, int32_t>> pairs;  // when accepted
        const char* refusal;
    };
    for (const Case& c : {
             Case{0x030D0012, "offset=-50mV target=1250mV mode=1", {{0, 949}, {1, 1000}, {2, 1}}, ""},
             Case{0x030D0012, "mode=0 offset=999", {{0, 999}, {2, 0}}, ""},  // indexes, in key order
             Case{0x030D0012, "target=auto", {{1, 0}}, ""},
             Case{0x030D0012, "target=0mV", {{1, 0}}, ""},
             Case{0x030D0012, "OFFSET=+0.999V", {{0, 1998}}, ""},
             Case{0x030D0022, "offset=5mV target=701mV", {{0, 5}, {1, 1}}, ""},
             Case{0x030D0012, "offset=1000mV", {}, "offset 1000 mV is outside -999..999 mV"},
             Case{0x030D0012, "target=250mV", {}, "target 250 mV is outside 251..1920 mV (or auto)"},
             Case{0x030D0022, "offset=-1mV", {}, "offset -1 mV is outside 0..999 mV"},
             Case{0x030D0012, "offset=1999", {}, "offset index 1999 is outside 0..1998"},
             Case{0x030D0012, "mode=2", {}, "mode index 2 is outside 0..1"},
             Case{0x030D0012, "mode=on", {}, "mode \"on\" is not 0 or 1"},
             Case{0x030D0012, "volts=1", {}, "\"volts\" is not a setting"},
             Case{0x030D0012, "offset=1 offset=2", {}, "offset is given twice"},
             Case{0x030D0012, "-50mV", {}, "\"-50mV\" is not key=value"},
             Case{0x030D0012, "offset=-50", {}, "offset index -50 is outside 0..1998"},
             Case{0x030D0012, "", {}, "takes a setting list"},
         }) {
        SCOPED_TRACE(c.text);
        const ValueInput input = ParseValueText(Item(c.id), c.text);
        if (std::string(c.refusal).empty()) {
            ASSERT_TRUE(input.value) << input.refusal;
            EXPECT_TRUE(input.value->hasSettings);
            std::vector<std::pair<uint32_t, int32_t>> pairs;
            for (const SettingPair& p : input.value->settings) pairs.push_back({p.key, p.value});
            EXPECT_EQ(pairs, c.pairs);
        } else {
            EXPECT_FALSE(input.value);
            EXPECT_NE(input.refusal.find(c.refusal), std::string::npos) << input.refusal;
        }
    }
    // A profile's settings object: indexes as saved, or texts with units.
    const auto saved = ParseValueJson(Item(0x030D0012), nlohmann::json{{"offset", 949}, {"target", "1250 mV"}});
    ASSERT_TRUE(saved.value) << saved.refusal;
    EXPECT_EQ(saved.value->settings.size(), 2u);
    EXPECT_FALSE(ParseValueJson(Item(0x030D0012), 5).value) << "a number is no setting list";
}

}  // namespace
