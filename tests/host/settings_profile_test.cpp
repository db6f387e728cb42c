// Settings profiles through the real tunectl: saved, applied back over a board
// kept in a state file, and refused whole when any entry is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "tests/host/run_tool.h"

namespace {

// Two items whose BIOS settings read back in the next run.
constexpr const char* kOverclocking = "0x09080000";
constexpr const char* kPowerControl = "0x0B060080";

class SettingsProfile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "settings_profile_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return dir_ + "/" + name; }
    tool_test::RunResult Tool(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--state", Path("board.state")});
        return tool_test::Run(TUNECTL_PATH, args);
    }
    int Value(const char* id) const {
        const auto r = Tool({"--json", "get", id});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false).value("value", -1);
    }
    // A saved profile, as the tool wrote it.
    nlohmann::json Saved() const {
        const auto r = Tool({"save", Path("profile.json")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto bytes = tool_test::Slurp(Path("profile.json"));
        return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    }
    void Write(const char* name, const std::string& text) const {
        tool_test::Spit(Path(name), std::vector<uint8_t>(text.begin(), text.end()));
    }

    std::string dir_;
};

TEST_F(SettingsProfile, SavedChangedAppliedAndReadBack) {
    const nlohmann::json saved = Saved();
    ASSERT_TRUE(saved["items"].is_array());
    bool hasOverclocking = false;
    for (const auto& e : saved["items"]) {
        EXPECT_TRUE(e.contains("id") && e.contains("name") && e.contains("value")) << e.dump();
        EXPECT_NE(e["id"], "0x030600F9") << "a read-only item is never saved";
        EXPECT_NE(e["id"], "0x00060001") << "a hidden item is never saved";
        hasOverclocking = hasOverclocking || e["id"] == kOverclocking;
        if (e["id"] == "0x03010011") {
            EXPECT_EQ(e["physical"], "100.000 MHz");
        }
    }
    ASSERT_TRUE(hasOverclocking);
    ASSERT_EQ(Value(kOverclocking), 0);
    ASSERT_EQ(Value(kPowerControl), 0);
    ASSERT_EQ(Tool({"set", kOverclocking, "1"}).exitCode, 0);
    ASSERT_EQ(Tool({"set", kPowerControl, "1"}).exitCode, 0);
    ASSERT_EQ(Value(kOverclocking), 1);

    const auto applied = Tool({"--json", "apply", Path("profile.json")});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    const auto j = nlohmann::json::parse(applied.out);
    // The power limit reads by the power control's mode, so it differs too while the control is on; the
    // control programs it, and it is read again after that set: it holds the profile's value by then.
    ASSERT_EQ(j["changes"].size(), 2u) << applied.out;
    const char* order[] = {kOverclocking, kPowerControl};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(j["changes"][i]["id"], order[i]) << "registration order";
        EXPECT_EQ(j["changes"][i]["status"], 1);
    }
    EXPECT_EQ(j["changes"][0]["from"], 1);
    EXPECT_EQ(j["changes"][0]["to"], 0);
    EXPECT_EQ(j["operation"], 3);
    EXPECT_TRUE(j["failed"].empty());
    EXPECT_TRUE(j["notHeld"].empty()) << "every item read back holds the profile's value";
    EXPECT_EQ(Value(kOverclocking), 0);
    EXPECT_EQ(Value(kPowerControl), 0);
    EXPECT_EQ(Saved(), saved) << "the board reads back as it was saved";
    const auto again = Tool({"apply", Path("profile.json")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
}

TEST_F(SettingsProfile, DryRunPrintsTheChangesAndKeepsTheBoard) {
    Saved();
    ASSERT_EQ(Tool({"set", kOverclocking, "1"}).exitCode, 0);
    const auto before = tool_test::Slurp(Path("board.state"));
    const auto r = Tool({"apply", "--dry-run", Path("profile.json")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("would set ") + kOverclocking), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 -> 0"), std::string::npos) << r.out;
    EXPECT_EQ(tool_test::Slurp(Path("board.state")), before);
    EXPECT_EQ(Value(kOverclocking), 1);
}

TEST_F(SettingsProfile, AnyWrongEntryRefusesTheWholeFile) {
    Saved();
    ASSERT_EQ(Tool({"set", kOverclocking, "1"}).exitCode, 0);
    const auto before = tool_test::Slurp(Path("board.state"));
    const std::string good = std::string(R"({"id": ")") + kOverclocking + R"(", "value": 0})";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> says;  // each wrong entry is named
    };
    const std::vector<Case> cases = {
        {"wrong entries beside a good one",
         R"({"items": [)" + good + R"(, {"id": "0x12345678", "value": 0}, {"id": "0x030600F9", "value": 1},
                       {"id": "0x03060013", "value": 56}, {"id": "0x00060001", "value": 0}]})",
         {"entry 1 (0x12345678): no registered item", "entry 2 (0x030600F9) Default Performance Core Ratio: the item is not writable",
          "entry 3 (0x03060013) Performance Core Ratio: value 56 is outside 0..55", "entry 4 (0x00060001)"}},
        {"a negative index", R"({"items": [{"id": "0x03060013", "value": -1}]})", {"value -1 is outside 0..55"}},
        {"a value beyond 32 bits", R"({"items": [{"id": "0x03060013", "value": 4294967296}]})", {"outside 0..55"}},
        {"an id twice", R"({"items": [)" + good + "," + good + "]}", {"entry 1 (0x09080000): the id stands in entry 0"}},
        {"an entry of the wrong shape", R"({"items": [)" + good + R"(, {"id": 5, "value": 0}, {"id": "x", "value": 0},
                       {"id": "0x09080000", "value": "1"}]})",
         {"entry 1: not an object", "entry 2: \"x\" is not an item id", "entry 3: not an object"}},
        {"a document of the wrong shape", R"([{"id": "0x09080000", "value": 0}])", {"not an object with an \"items\" array"}},
        {"malformed JSON", R"({"items": [)" + good, {"not valid JSON"}},
        {"an empty file", "", {"not valid JSON"}},
    };
    for (const Case& c : cases) {
        Write("bad.json", c.text);
        const auto r = Tool({"apply", Path("bad.json")});
        EXPECT_EQ(r.exitCode, 2) << c.what;
        EXPECT_NE(r.err.find("refused whole; nothing was set"), std::string::npos) << c.what << ": " << r.err;
        for (const auto& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << c.what << ": " << s << "\n" << r.err;
        EXPECT_EQ(tool_test::Slurp(Path("board.state")), before) << c.what << ": the state file is unchanged";
    }
    const auto j = Tool({"--json", "apply", Path("bad.json")});
    EXPECT_EQ(j.exitCode, 2);
    EXPECT_EQ(nlohmann::json::parse(j.out)["errors"].size(), 1u);
    // Not a regular file, or no file at all: refused before anything is set.
    for (const std::string& path : {dir_, Path("none.json")}) {
        const auto r = Tool({"apply", path});
        EXPECT_EQ(r.exitCode, 2) << path;
        EXPECT_NE(r.err.find("nothing was set"), std::string::npos) << r.err;
    }
    EXPECT_EQ(tool_test::Slurp(Path("board.state")), before);
    EXPECT_EQ(Value(kOverclocking), 1);
}

TEST_F(SettingsProfile, SetItemFailuresAreListedWithExitOne) {
    // A fan's duty mode has no BIOS setting to store; the overclocking item has one, and is set all the same.
    Write("profile.json", std::string(R"({"items": [{"id": "0x04060018", "value": 1}, {"id": ")") + kOverclocking +
                              R"(", "value": 1}]})");
    const auto r = Tool({"apply", "--store", Path("profile.json")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("set 0x04060018 CPU fan PWM-DC: 0 -> 1: 2 unsupported"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 2 items failed:\n  0x04060018 CPU fan PWM-DC: 2 unsupported"), std::string::npos)
        << r.out;
    EXPECT_EQ(Value(kOverclocking), 1);
    const auto j = nlohmann::json::parse(Tool({"--json", "apply", "--store", Path("profile.json")}).out);
    EXPECT_EQ(j["operation"], 1);
    ASSERT_EQ(j["changes"].size(), 1u) << "the overclocking item holds its value now";
    EXPECT_EQ(j["changes"][0]["status"], 2);
    EXPECT_EQ(j["failed"], nlohmann::json::array({"0x04060018 CPU fan PWM-DC: 2 unsupported"}));
}

}  // namespace
