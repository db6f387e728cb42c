// tunectl's item commands as a person uses them: values refused before the
// plug-in is called, --raw past that, read-back warnings, labels, units and
// names in place of indexes and ids, the list's filters, the monitor's
// physical values, and profiles with core groups and setting lists.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "tests/host/run_tool.h"

namespace {

using tool_test::RunResult;

class TunectlItems : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "tunectl_items_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    RunResult Tool(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--state", Path("board.state")});
        return tool_test::Run(TUNECTL_PATH, args);
    }
    void Write(const char* name, const std::string& text) const {
        tool_test::Spit(Path(name), std::vector<uint8_t>(text.begin(), text.end()));
    }
    nlohmann::json Read(const char* name) const {
        const auto bytes = tool_test::Slurp(Path(name));
        return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    std::string dir_;
};

// Refused by the one rule before the plug-in is called: the reason, exit 2, nothing printed on stdout,
// nothing set (the board's state as it was, and no item's set entry point reached, which --json --stats
// would count as a step).
TEST_F(TunectlItems, AValueOutsideTheRuleIsRefusedWithItsReasonAndRawSendsIt) {
    ASSERT_EQ(Tool({"get", "0x00060001"}).exitCode, 0);
    const auto before = tool_test::Slurp(Path("board.state"));
    struct Case {
        std::vector<std::string> set;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"0x03060013", "56"}, "tunectl: 0x03060013 Performance Core Ratio: 56 is outside 0..55 (ratio 30..85)\n"},
        {{"0x03060013", "ratio:29"}, "\"ratio:29\" (index -1) is outside 0..55 (ratio 30..85)"},
        {{"0x03060013", "20", "--group", "8"}, "--group \"8\": the item has core groups 0..7 (or all)"},
        {{"0x03060015", "1", "--group", "4"}, "the item has core groups 0..3"},
        {{"0x0302001B", "1100mV"}, "is not on its steps: 1006.00 mV and every 10.00 mV from there"},
        {{"0x04070010", "3"}, "0x04070010 CPU Fan: 3 is outside 0..2\n"},
        {{"0x030600F0", "8"}, "8 is outside 0..7 or 255 (commit)"},
        {{"0x09080000", "Turbo"}, "a label: Auto, Manual, Profile, Memory EPP"},
        {{"0x030D0012", "offset=1000mV"}, "offset 1000 mV is outside -999..999 mV"},
        {{"0x030D0012", "1"}, "\"1\" is not key=value"},
        {{"0x0B060081", "4096"}, "4096 is outside 0..4095 (0..4095 W)"},
        {{"0x03010011", "20", "--group", "1"}, "has no core groups"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set[0] + " " + c.set[1]);
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        const RunResult r = Tool(args);
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(tool_test::Slurp(Path("board.state")), before);
    }
    // --raw: the item's own answer to what the rule refuses. The ratio is staged and committed, the
    // processor takes no ratio past its limit: the set fails and the read-back says what it holds.
    const RunResult raw = Tool({"--json", "set", "--raw", "0x03060013", "56"});
    EXPECT_EQ(raw.exitCode, 1) << raw.err;
    const auto j = tool_test::Json(raw);
    ASSERT_EQ(j["steps"].size(), 4u) << raw.out;
    EXPECT_EQ(j["steps"][1]["id"], "0x03060013");
    EXPECT_EQ(j["steps"][1]["value"], 56);
    EXPECT_EQ(j["status"], 0);
    EXPECT_EQ(j["warnings"], nlohmann::json::array({"reads back 28 (ratio 58), not 56 (ratio 86)"}));
    // A fan control's third mode is offered by the rule and held by the BIOS setting.
    const RunResult fan = Tool({"set", "0x04070010", "2"});
    EXPECT_EQ(fan.exitCode, 0) << fan.err;
    EXPECT_EQ(tool_test::Json(Tool({"--json", "get", "0x04070010"}))["value"], 2);
}

// A set answered ok whose item does not hold the value: said on stderr, exit 1.
TEST_F(TunectlItems, ASetThatDoesNotHoldIsWarnedAboutWithExitOne) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* warning;  // empty: the item holds the value
    };
    const std::vector<Case> cases = {
        {"turbo disengaged: the ratio items read 0", {"--board", "k900b-turbo-disengaged", "set", "0x03060013", "ratio:50"},
         "tunectl: warning: reads back 0 (ratio 30), not 20 (ratio 50)\n"},
        {"every group told", {"--board", "k900b-turbo-disengaged", "set", "0x03060015", "2", "--group", "all"},
         "tunectl: warning: group 3 reads back 0 (ratio 43), not 2 (ratio 45)\n"},
        {"a locked processor drops a target given in mode 0", {"--board", "k900b-locked", "set", "0x030D0012", "target=1250mV"},
         "tunectl: warning: reads back offset 0 mV, target auto, mode 0, not target 1250 mV\n"},
        {"the same target in mode 1 holds", {"--board", "k900b-locked", "set", "0x030D0012", "target=1250mV", "mode=1"}, ""},
        {"an unlocked processor holds a ratio in every group", {"set", "0x03060013", "ratio:50", "--group", "all"}, ""},
        {"store alone leaves the running ratio", {"set", "--store", "0x03060013", "ratio:50"},
         "--store alone writes the BIOS setting; the running value may change only at the next start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("board.state"));
        const RunResult r = Tool(c.args);
        if (std::string(c.warning).empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_FALSE(Has(r.err, "warning")) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_TRUE(Has(r.err, c.warning)) << r.err;
            EXPECT_TRUE(Has(r.out, ": 1 ok\n")) << "the item answered ok: " << r.out;
        }
    }
    // An item only ever written ("Enter Bios Setting" answers GetItem "unsupported"): nothing to compare,
    // and the tool does not claim the set held.
    const RunResult unread = tool_test::Run(TUNECTL_PATH, {"set", "0x10070002", "1"});
    EXPECT_EQ(unread.exitCode, 0) << unread.err;
    EXPECT_TRUE(Has(unread.err, "tunectl: note: 0x10070002 cannot be read back (2 unsupported), so the set is not confirmed"))
        << unread.err;
}

TEST_F(TunectlItems, LabelsUnitsAndNamesStandForIndexesAndIds) {
    struct Case {
        std::vector<std::string> set;  // after "set"
        const char* id;
        int value;  // what the item then reads
    };
    const std::vector<Case> cases = {
        {{"0x09080000", "Manual"}, "0x09080000", 1},
        {{"0x09080000", "memory EPP"}, "0x09080000", 5},
        {{"Vexo Overclocking", "profile"}, "0x09080000", 3},
        {{"0x0E080021", "130%"}, "0x0E080021", 3},
        {{"0x03010011", "101MHz"}, "0x03010011", 6100},
        {{"BCLK Frequency", "100.5 MHz"}, "0x03010011", 6050},
        {{"0x03060013", "ratio:50"}, "0x03060013", 20},
        {{"cpu fan", "1"}, "0x04070010", 1},  // the fan control setting, not the fan speed of the same name
        {{"0x030E0016", "1.2V"}, "0x030E0016", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set[0] + " " + c.set[1]);
        std::vector<std::string> args = {"--json", "set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        const RunResult r = tool_test::Run(TUNECTL_PATH, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto j = tool_test::Json(r);
        EXPECT_EQ(j["id"], c.id);
        EXPECT_EQ(j["item"]["value"], c.value);
    }
    // get by name; a name two items carry takes the one that can be set, and says so.
    const RunResult fan = tool_test::Run(TUNECTL_PATH, {"--json", "get", "CPU Fan"});
    EXPECT_EQ(fan.exitCode, 0);
    EXPECT_EQ(tool_test::Json(fan)["id"], "0x04070010");
    EXPECT_TRUE(Has(fan.err, "0x06040013 carries the name too")) << fan.err;
    const RunResult none = tool_test::Run(TUNECTL_PATH, {"get", "Warp Drive"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(Has(none.err, "\"Warp Drive\" is neither an item id")) << none.err;
    // get shows what list leaves out: the labels, and an internal voltage's settings by name.
    const RunResult labels = tool_test::Run(TUNECTL_PATH, {"get", "Vexo Overclocking"});
    EXPECT_TRUE(Has(labels.out, "Options:\n  0  Auto\n  1  Manual\n  2  (no label)\n  3  Profile\n")) << labels.out;
    const RunResult svid = tool_test::Run(TUNECTL_PATH, {"--json", "get", "0x030D0012"});
    EXPECT_EQ(tool_test::Json(svid)["settings"], nlohmann::json({{"offset", "0 mV"}, {"target", "auto"}, {"mode", 0}}));
}

// The rows of a text list: the lines between the header and the blank line before the legend.
std::vector<std::string> RowIds(const std::string& out) {
    std::vector<std::string> ids;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) ids.push_back(line.substr(0, 10));
    return ids;
}

TEST_F(TunectlItems, ListFiltersByItemGroupAndName) {
    const auto all = nlohmann::json::parse(tool_test::Run(TUNECTL_PATH, {"--json", "list"}).out);
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const nlohmann::json&)> wanted;
    };
    auto visible = [](const nlohmann::json& i) { return !(i["flags"].get<uint32_t>() & 0x40000000u) && i["name"].is_string(); };
    auto named = [](const nlohmann::json& i, const std::string& part) {
        std::string n = i["name"].is_string() ? i["name"].get<std::string>() : "";
        for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return n.find(part) != std::string::npos;
    };
    const std::vector<Case> cases = {
        {{"list", "--group", "0x06"}, [&](const nlohmann::json& i) { return visible(i) && i["id"].get<std::string>().rfind("0x06", 0) == 0; }},
        {{"list", "fan"}, [&](const nlohmann::json& i) { return visible(i) && named(i, "fan"); }},
        {{"list", "--group", "0x04", "--all", "FAN"}, [&](const nlohmann::json& i) { return i["id"].get<std::string>().rfind("0x04", 0) == 0 && named(i, "fan"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> expected;
        for (const auto& i : all)
            if (c.wanted(i)) expected.push_back(i["id"]);
        ASSERT_FALSE(expected.empty());
        const RunResult r = tool_test::Run(TUNECTL_PATH, c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(RowIds(r.out), expected) << r.out;
    }
    // The JSON list keeps every registered item unless a filter is given.
    const auto monitor = nlohmann::json::parse(tool_test::Run(TUNECTL_PATH, {"--json", "list", "--group", "6"}).out);
    EXPECT_EQ(monitor[0]["id"], "0x060600A0");
    EXPECT_EQ(tool_test::Run(TUNECTL_PATH, {"list", "--group", "0x100"}).exitCode, 2);
}

// A monitor item's value is its reading: the list's Physical column shows it as the sensors command does.
TEST_F(TunectlItems, ThePhysicalColumnOfEveryMonitorItemIsWhatSensorsShows) {
    const std::vector<std::string> sensors = {"--sensor", "temperature:0=61", "--sensor", "rail:1=12300",
                                              "--sensor", "fan:0=0", "--sensor", "temperature:2=-5"};
    auto with = [&sensors](std::vector<std::string> args) {
        args.insert(args.begin(), sensors.begin(), sensors.end());
        return tool_test::Run(TUNECTL_PATH, args);
    };
    const auto list = nlohmann::json::parse(with({"--json", "list", "--group", "0x06"}).out);
    const std::string text = with({"sensors"}).out;
    size_t readings = 0;
    for (const auto& item : list) {
        if (item["name"].is_null()) continue;
        ++readings;
        const std::string name = item["name"], physical = item["physical"];
        // "  NAME   PHYSICAL" at the start of the sensor's line
        bool found = false;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("  " + name + " ", 0) != 0) continue;
            const size_t at = line.find_first_not_of(' ', 2 + name.size());
            found = found || line.compare(at, physical.size(), physical) == 0;
        }
        EXPECT_TRUE(found) << name << " " << physical << "\n" << text;
    }
    EXPECT_EQ(readings, 17u);
    // Readings once shown wrong: the rail's reading is not shifted by the range's minimum.
    for (const auto& [id, physical] : std::map<std::string, std::string>{
             {"0x06020080", "12.288 V"}, {"0x06030012", "61.0 °C"}, {"0x06030020", "-5.0 °C"}, {"0x06040013", "0 rpm"}})
        EXPECT_EQ(tool_test::ById(list, id)["physical"], physical);
}

std::vector<std::string> Boards() {
    const auto boards = tool_test::Run(TUNECTL_PATH, {"boards"});
    std::vector<std::string> names;
    std::istringstream in(boards.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        if (words >> name) names.push_back(name);
    }
    return names;
}

// What save wrote, apply takes on the same board: with a fan control in its third mode, a core ratio
// changed in one group and an internal voltage's settings changed in the board's state.
TEST_F(TunectlItems, AProfileSaveWroteIsAcceptedByApplyOnEveryBoard) {
    const auto boards = Boards();
    ASSERT_GE(boards.size(), 38u);
    for (const std::string& board : boards) {
        SCOPED_TRACE(board);
        std::filesystem::remove(Path("board.state"));
        ASSERT_NE(Tool({"--board", board, "set", "0x04070010", "2", "--store"}).exitCode, 2);
        const RunResult save = Tool({"--board", board, "save", Path("profile.json")});
        ASSERT_NE(save.exitCode, 2) << save.err;
        const RunResult apply = Tool({"--board", board, "--json", "apply", "--dry-run", Path("profile.json")});
        EXPECT_EQ(apply.exitCode, 0) << apply.err;
        const auto j = tool_test::Json(apply);
        EXPECT_FALSE(j.contains("errors")) << apply.out;
        const RunResult real = Tool({"--board", board, "apply", Path("profile.json")});
        EXPECT_NE(real.exitCode, 2) << real.err;
    }
}

TEST_F(TunectlItems, AProfileCarriesEveryCoreGroupAndTheVoltageSettings) {
    ASSERT_EQ(Tool({"save", Path("profile.json")}).exitCode, 0);
    nlohmann::json profile = Read("profile.json");
    nlohmann::json* ratio = nullptr;
    nlohmann::json* svid = nullptr;
    for (auto& e : profile["items"]) {
        if (e["id"] == "0x03060013") ratio = &e;
        if (e["id"] == "0x030D0012") svid = &e;
    }
    ASSERT_TRUE(ratio && svid);
    EXPECT_EQ((*ratio)["groups"], nlohmann::json::array({28, 28, 25, 25, 25, 25, 25, 25}));
    EXPECT_EQ((*svid)["settings"], nlohmann::json({{"offset", 999}, {"target", 0}, {"mode", 0}}));
    // Edited: two groups (group 1 as a ratio), and the voltage's offset and target with their units.
    (*ratio)["groups"][1] = "ratio:50";
    (*ratio)["groups"][6] = 15;
    (*svid)["settings"] = {{"offset", "-125mV"}, {"target", "1250mV"}};
    Write("edited.json", profile.dump());
    const RunResult r = Tool({"--json", "apply", Path("edited.json")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto j = tool_test::Json(r);
    ASSERT_EQ(j["changes"].size(), 2u) << r.out;
    const auto& groups = j["changes"][0]["groups"];
    ASSERT_EQ(groups.size(), 2u) << "only the groups that change are staged";
    EXPECT_EQ(groups[0], nlohmann::json({{"group", 1}, {"from", 28}, {"to", 20}, {"now", 20}}));
    EXPECT_EQ(groups[1], nlohmann::json({{"group", 6}, {"from", 25}, {"to", 15}, {"now", 15}}));
    EXPECT_EQ(j["changes"][1]["to"], nlohmann::json({{"offset", 874}, {"target", 1000}}));
    EXPECT_EQ(j["changes"][1]["now"], j["changes"][1]["to"]);
    EXPECT_TRUE(j["notHeld"].empty());
    // A value the rule refuses in a group refuses the whole file.
    (*ratio)["groups"][2] = 56;
    Write("bad.json", profile.dump());
    const RunResult bad = Tool({"apply", Path("bad.json")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(Has(bad.err, "(0x03060013) Performance Core Ratio: group 2 value 56 is outside 0..55 (ratio 30..85)")) << bad.err;
}

// Profiles written before the groups and settings were saved still apply as they did: the ratio's
// value is group 0, and an internal voltage's bare value asks for nothing.
TEST_F(TunectlItems, AnOldProfileWithoutGroupsOrSettingsStillApplies) {
    Write("old.json", R"({"items": [{"id": "0x03060013", "name": "Performance Core Ratio", "value": 20, "physical": "ratio 50"},
                                   {"id": "0x030D0012", "name": "Global Core SVID Voltage", "value": 0,
                                    "physical": "offset 0 mV, target auto, mode 0"},
                                   {"id": "0x04070010", "value": 2}]})");
    const RunResult r = Tool({"--json", "apply", Path("old.json")});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto j = tool_test::Json(r);
    ASSERT_EQ(j["changes"].size(), 2u) << r.out;
    EXPECT_EQ(j["changes"][0]["groups"], nlohmann::json::array({{{"group", 0}, {"from", 28}, {"to", 20}, {"now", 20}}}));
    EXPECT_EQ(j["changes"][1]["id"], "0x04070010");
}

}  // namespace
