// Settings profiles through the real tunectl: saved, applied back over a board
// kept in a state file, and refused whole when any entry is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "tests/host/run_tool.h"

namespace {

// Two items whose BIOS settings read back in the next run.
constexpr const char* kOverclocking = "0x09080000";
constexpr const char* kPowerControl = "0x0B060080";

// Every Tool() call is a separate run of the program, so the board lives on between calls only in
// board.state inside the test's own folder. Removing that file gives the next run a fresh board,
// which the tests that go through several boards rely on.
class SettingsProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders. The folder is still cleared first, since a run that died could have left one of
        // the same name.
        dir_ = ::testing::TempDir() + "settings_profile_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // The state option goes in front of the caller's arguments, so it precedes the command word;
    // callers likewise put options such as --board and --json before the command.
    tool_test::RunResult Tool(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--state", Path("board.state")});
        return tool_test::Run(TUNECTL_PATH, args);
    }
    // Reads the item through a new run, so it shows what the state file kept and not what the last
    // run had in memory. It gives -1 when the answer has no "value" key. The exit code is checked
    // with EXPECT because the fatal ASSERT cannot be used in a function that returns a value.
    int Value(const char* id) const {
        const auto r = Tool({"--json", "get", id});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false).value("value", -1);
    }
    // A saved profile, as the tool wrote it.
    nlohmann::json Saved() const {
        // Each call writes profile.json again, so a later apply of that path uses the latest save.
        // Exit code 0 is expected, so this helper suits only boards where no item is left out.
        const auto r = Tool({"save", Path("profile.json")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto bytes = tool_test::Slurp(Path("profile.json"));
        return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    }
    void Write(const char* name, const std::string& text) const {
        tool_test::Spit(Path(name), std::vector<uint8_t>(text.begin(), text.end()));
    }
    nlohmann::json Read(const char* name) const {
        const auto bytes = tool_test::Slurp(Path(name));
        return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    }
    // The names in the folder: a run leaves nothing behind but the files it was asked for.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::string dir_;
};

// The round trip is save, change two items, apply, save again. Comparing the two saved documents
// also covers the items the test never touched.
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
    // Without this item in the profile, the apply below would have nothing to restore for it.
    ASSERT_TRUE(hasOverclocking);
    // Both items must start at 0, or setting them to 1 would be no change and the apply would list
    // fewer than two.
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
        // Status 1 is the one the text output prints as "1 ok"; a refused set shows 2,
        // "unsupported", in the test with --store.
        EXPECT_EQ(j["changes"][i]["status"], 1);
    }
    EXPECT_EQ(j["changes"][0]["from"], 1);
    EXPECT_EQ(j["changes"][0]["to"], 0);
    // A plain apply reports operation 3; with --store the same field is 1.
    EXPECT_EQ(j["operation"], 3);
    EXPECT_TRUE(j["failed"].empty());
    EXPECT_TRUE(j["notHeld"].empty()) << "every item read back holds the profile's value";
    EXPECT_EQ(Value(kOverclocking), 0);
    EXPECT_EQ(Value(kPowerControl), 0);
    EXPECT_EQ(Saved(), saved) << "the board reads back as it was saved";
    // Saved() has just rewritten the profile from this very board, so every entry equals what the
    // board holds and no set is made.
    const auto again = Tool({"apply", Path("profile.json")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
}

// The profile is saved with the item at 0 and the item is then set to 1, so there is a real
// change, 1 -> 0, for the dry run to print and leave undone.
TEST_F(SettingsProfile, DryRunPrintsTheChangesAndKeepsTheBoard) {
    Saved();
    ASSERT_EQ(Tool({"set", kOverclocking, "1"}).exitCode, 0);
    const auto before = tool_test::Slurp(Path("board.state"));
    const auto r = Tool({"apply", "--dry-run", Path("profile.json")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("would set ") + kOverclocking), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 -> 0"), std::string::npos) << r.out;
    // The state file is compared byte by byte, which catches a change to anything the board keeps,
    // not just to the item named in the profile.
    EXPECT_EQ(tool_test::Slurp(Path("board.state")), before);
    EXPECT_EQ(Value(kOverclocking), 1);
}

TEST_F(SettingsProfile, AnyWrongEntryRefusesTheWholeFile) {
    Saved();
    ASSERT_EQ(Tool({"set", kOverclocking, "1"}).exitCode, 0);
    const auto before = tool_test::Slurp(Path("board.state"));
    // A valid entry that would move the item from 1 to 0. Were a bad file applied in part, this
    // entry would go through, and the state file and the final Value() check would show it.
    const std::string good = std::string(R"({"id": ")") + kOverclocking + R"(", "value": 0})";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> says;  // each wrong entry is named
    };
    // Entries are counted from 0, so the good one is entry 0 and the first wrong one is entry 1.
    // The value 56 is one past the top of 0..55. The value 4294967296 is 2 to the power 32 and
    // would become 0, a valid value, if cut to 32 bits before the range check, so the check has to
    // see the full number.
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
        // All the listed messages must appear in one run: checking goes on past the first wrong
        // entry, so the user sees every mistake at once.
        for (const auto& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << c.what << ": " << s << "\n" << r.err;
        EXPECT_EQ(tool_test::Slurp(Path("board.state")), before) << c.what << ": the state file is unchanged";
    }
    // bad.json still holds the last case, the empty file, which gives a single parse error. In
    // JSON mode the errors go to standard output as an array, with the same exit code.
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

// A failed set does not stop the others, unlike a wrong entry, which refuses the file before
// anything is set. That is why the exit code here is 1 and not 2.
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
    // The second run finds the overclocking item already at 1, so only the fan item is tried
    // again, and it fails the same way.
    const auto j = nlohmann::json::parse(Tool({"--json", "apply", "--store", Path("profile.json")}).out);
    EXPECT_EQ(j["operation"], 1);
    ASSERT_EQ(j["changes"].size(), 1u) << "the overclocking item holds its value now";
    EXPECT_EQ(j["changes"][0]["status"], 2);
    EXPECT_EQ(j["failed"], nlohmann::json::array({"0x04060018 CPU fan PWM-DC: 2 unsupported"}));
}

// "Set Power Save C-state" writes sixteen setup switches; set after them, it would overwrite what the
// profile gives them.
constexpr const char* kPowerSave = "0x0B060055";
constexpr const char* kCStates = "0x0B070061";

// Three profiles go over one board in turn: the saved one, one that contradicts itself, and one
// that overrides a single switch. Each starts from the state the one before it left.
TEST_F(SettingsProfile, AnItemThatWritesOthersIsSetFirstAndEveryItemIsReadBack) {
    const nlohmann::json saved = Saved();
    ASSERT_EQ(Value(kPowerSave), 0);
    ASSERT_EQ(Tool({"set", kPowerSave, "1"}).exitCode, 0);
    // Nothing set this item directly: it became 1 through the power-save item, which is the side
    // effect the order of sets has to allow for.
    ASSERT_EQ(Value(kCStates), 1);
    const auto r = Tool({"--json", "apply", Path("profile.json")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_GE(j["changes"].size(), 2u) << r.out;
    EXPECT_EQ(j["changes"][0]["id"], kPowerSave) << r.out;
    // "now" is the value read after the sets and "to" is the one the profile asks for. An item
    // that was set well and then overwritten by a later set would differ here.
    for (const auto& c : j["changes"]) EXPECT_EQ(c["now"], c["to"]) << c.dump();
    EXPECT_TRUE(j["failed"].empty());
    EXPECT_TRUE(j["notHeld"].empty()) << r.out;
    EXPECT_EQ(Saved(), saved);

    // A profile the board cannot hold (power saving on, but the C-states off): the item is named.
    Write("mixed.json", std::string(R"({"items": [{"id": ")") + kPowerSave + R"(", "value": 1}, {"id": ")" + kCStates +
                            R"(", "value": 255}]})");
    // Both sets answer ok, yet the exit code is 1. Power saving is set first and brings the
    // C-states to 1; setting those to 255 then makes the power-save item read 0 instead of 1. Only
    // the read-back at the end can notice this.
    const auto mixed = Tool({"apply", Path("mixed.json")});
    EXPECT_EQ(mixed.exitCode, 1) << mixed.out << mixed.err;
    EXPECT_LT(mixed.out.find("set 0x0B060055 Set Power Save C-state: 0 -> 1: 1 ok"),
              mixed.out.find("set 0x0B070061 CPU C states: 1 -> 255: 1 ok"))
        << mixed.out;
    EXPECT_TRUE(Has(mixed.out, "1 items do not hold the profile's value:\n"
                               "  0x0B060055 Set Power Save C-state: wants 1, reads 0\n"))
        << mixed.out;
    EXPECT_EQ(Value(kCStates), 255);

    // Power saving on, but one hot plug switch on too: set first, the power-save item leaves the switch
    // to the profile.
    Write("partial.json", std::string(R"({"items": [{"id": "0x0B070070", "value": 1}, {"id": ")") + kPowerSave +
                              R"(", "value": 1}]})");
    // The switch stands before the power-save item in the file, so the file's order would let
    // power saving overwrite it. Both values hold because the item that writes others is set first
    // wherever it stands.
    const auto partial = Tool({"--json", "apply", Path("partial.json")});
    EXPECT_EQ(partial.exitCode, 0) << partial.out << partial.err;
    EXPECT_EQ(Value("0x0B070070"), 1);
    EXPECT_EQ(Value(kPowerSave), 1);
    EXPECT_EQ(Files(), (std::set<std::string>{"board.state", "mixed.json", "partial.json", "profile.json"}));
}

// Every value another than the saved one, inside what the item offers.
nlohmann::json ChangeEverything(const nlohmann::json& profile, const nlohmann::json& list) {
    // The profile holds just ids and values, so the ranges are looked up by id in the tool's item
    // list.
    std::map<std::string, nlohmann::json> descriptors;
    for (const auto& item : list) descriptors[item["id"].get<std::string>()] = item;
    nlohmann::json changed = {{"items", nlohmann::json::array()}};
    for (const auto& e : profile["items"]) {
        const auto& d = descriptors[e["id"].get<std::string>()];
        const int64_t v = e["value"].get<int64_t>(), count = d["count"].get<int64_t>();
        const int64_t low = d["lowerLimit"].get<int64_t>(), high = d["upperLimit"].get<int64_t>();
        // An item with neither a count nor limits simply goes up by one. 64-bit arithmetic keeps v
        // + 1 from overflowing at the top of the 32-bit range.
        int64_t to = v + 1;
        // Steps to the next choice and wraps into 0..count-1: with a count of 2, 1 gives 0. The
        // remainder is taken twice because C++ keeps the sign of the left operand: for a v of -71
        // and a count of 221, -70 % 221 is -70, and adding 221 gives 151.
        if (count > 0) to = ((v + 1) % count + count) % count;
        else if (low != 0 || high != 0) to = v == low ? high : low;
        changed["items"].push_back({{"id", e["id"]}, {"value", to}});
    }
    return changed;
}

// For each board the path is save, change everything, apply the first profile, save again. The two
// profiles must match although the items can affect each other while they are being set.
TEST_F(SettingsProfile, SaveChangeEverythingApplySaveGivesTheFirstProfileBackOnEveryBoard) {
    const auto boards = tool_test::Run(TUNECTL_PATH, {"boards"});
    ASSERT_EQ(boards.exitCode, 0);
    std::vector<std::string> names;
    // Takes the first word of each line: leading spaces are skipped, the name runs to the next
    // space, and the search resumes after the line break. It relies on a space after each name and
    // a line break at the end of each line.
    for (size_t at = 0; at < boards.out.size();) {
        const size_t start = boards.out.find_first_not_of(' ', at), end = boards.out.find(' ', start);
        names.push_back(boards.out.substr(start, end - start));
        at = boards.out.find('\n', at) + 1;
    }
    // A lower bound on the boards found, so that a change in the output format cannot leave the
    // loop below with little or nothing to test.
    ASSERT_GE(names.size(), 38u);
    for (const std::string& board : names) {
        SCOPED_TRACE(board);
        // The state file carries over between runs, so it is removed before each board to start
        // from that board's own power-on state.
        std::filesystem::remove(Path("board.state"));
        const auto first = Tool({"--board", board, "save", Path("first.json")});
        // Exit code 1 is allowed because some boards have items that do not answer and are left
        // out; 2 would mean that the command itself was refused.
        ASSERT_NE(first.exitCode, 2) << first.err;
        const auto list = Tool({"--board", board, "--json", "list"});
        Write("changed.json", ChangeEverything(Read("first.json"), nlohmann::json::parse(list.out)).dump());
        // Some items refuse or narrow a value of theirs: the change need not all hold, but it is told.
        const auto change = Tool({"--board", board, "--json", "apply", Path("changed.json")});
        ASSERT_NE(change.exitCode, 2) << change.err;
        EXPECT_EQ(change.exitCode, 1) << "no board holds every changed value";
        EXPECT_FALSE(nlohmann::json::parse(change.out)["notHeld"].empty());

        auto back = Tool({"--board", board, "--json", "apply", Path("first.json")});
        if (back.exitCode == 2) {
            // A value the board holds from power-on outside its item's range (a regulator in fixed-voltage
            // mode) is no value a set gives: once changed live, only a power cycle brings it back.
            EXPECT_TRUE(Has(back.err, "is outside")) << back.err;
            ASSERT_EQ(Tool({"--board", board, "reboot"}).exitCode, 0);
            // After the power cycle the item again holds its out-of-range value. That equals the
            // profile's entry, so no set is needed for it and the file is accepted.
            back = Tool({"--board", board, "--json", "apply", Path("first.json")});
        }
        ASSERT_NE(back.exitCode, 2) << back.err;
        const auto j = nlohmann::json::parse(back.out);
        // Everything must hold the profile's value even where a set failed, so a failure is
        // tolerated only if the item reads right anyway; the exit code then still tells of it.
        EXPECT_TRUE(j["notHeld"].empty()) << back.out;
        EXPECT_EQ(back.exitCode, j["failed"].empty() ? 0 : 1) << back.out;
        const auto second = Tool({"--board", board, "save", Path("second.json")});
        // The same exit code is expected because an item left out of the first save should be left
        // out of the second for the same reason.
        EXPECT_EQ(second.exitCode, first.exitCode) << second.err;
        EXPECT_EQ(Read("second.json"), Read("first.json"));
        EXPECT_EQ(Files(), (std::set<std::string>{"board.state", "changed.json", "first.json", "second.json"}));
    }
}

// A value outside an item's range is accepted from a profile only when the board already holds it,
// since then nothing has to be set. Asking for the same value as a change is refused.
TEST_F(SettingsProfile, AValueTheBoardHoldsOutsideItsRangeIsSavedWithAWarningAndApplies) {
    struct Case {
        const char* board;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"k900b-vr-fixed", {"warning: 0x03020027 Actual VRM Core Voltage reads -71, outside its range 0..220",
                            "warning: 0x03020061 CPU Graphics Voltage reads -71, outside its range 0..220"}},
        {"k900b-led-unset", {"warning: 0x13060056 GLIM WDL reads 255, outside its range 0..1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        std::filesystem::remove(Path("board.state"));
        const auto save = Tool({"--board", c.board, "save", Path("profile.json")});
        ASSERT_NE(save.exitCode, 2) << save.err;
        for (const auto& w : c.warnings) EXPECT_TRUE(Has(save.err, w)) << save.err;
        const auto before = tool_test::Slurp(Path("board.state"));
        // The profile contains the values just warned about, such as -71 for a range of 0..220.
        // They equal what the board reads, so there is no change and the state file keeps its
        // bytes.
        const auto apply = Tool({"--board", c.board, "apply", Path("profile.json")});
        EXPECT_EQ(apply.exitCode, 0) << apply.err;
        EXPECT_TRUE(Has(apply.out, "nothing to change")) << apply.out;
        EXPECT_EQ(tool_test::Slurp(Path("board.state")), before);
        // The value the board holds is not offered: asked for where the item holds another, it is refused.
        Write("other.json", R"({"items": [{"id": "0x13060056", "value": 255}, {"id": "0x03020027", "value": -71}]})");
        const auto other = Tool({"apply", Path("other.json")});
        EXPECT_EQ(other.exitCode, 2);
        EXPECT_TRUE(Has(other.err, "refused whole")) << other.err;
        EXPECT_EQ(Files(), (std::set<std::string>{"board.state", "other.json", "profile.json"}));
    }
    // A clean default board has nothing to warn about.
    std::filesystem::remove(Path("board.state"));
    const auto clean = Tool({"save", Path("profile.json")});
    EXPECT_EQ(clean.exitCode, 0);
    // Standard error must be completely empty, so a stray warning on the default board fails here.
    EXPECT_EQ(clean.err, "");
}

TEST_F(SettingsProfile, ItemsThatDidNotAnswerOkAreLeftOutAndNamed) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> leftOut;  // ids
    };
    // Each case makes some items unreadable in its own way, by a fault or by the board chosen. The
    // ids are examples that must be left out; further items may be missing too.
    const std::vector<Case> cases = {
        {{"--fault", "mailbox_busy"}, {"0x03010011", "0x03060F0A", "0x030D0012"}},
        {{"--board", "k900b-no-pmic"}, {"0x030E0016", "0x030E0025"}},
        {{"--fault", "global_lock_held"}, {"0x04060018", "0x0E080021"}},
    };
    for (const Case& c : cases) {
        // The trace shows the fault or board name, so each case needs at least two arguments.
        SCOPED_TRACE(c.args[1]);
        std::filesystem::remove(Path("board.state"));
        auto args = c.args;
        // The case's own options come first and the command after them, since they apply to the
        // whole run.
        args.insert(args.end(), {"--json", "save", Path("profile.json")});
        const auto r = Tool(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const auto j = tool_test::Json(r);
        std::set<std::string> named, saved;
        for (const auto& l : j["leftOut"]) named.insert(l["id"].get<std::string>());
        const nlohmann::json profile = Read("profile.json");
        for (const auto& e : profile["items"]) saved.insert(e["id"].get<std::string>());
        // In the answer of save, "items" is the number of entries written, while in the profile
        // itself it is the list of them.
        EXPECT_EQ(j["items"], saved.size());
        // Exit code 1 does not mean that no profile was written: the file is there with everything
        // that answered.
        EXPECT_GT(saved.size(), 40u) << "what answered is saved";
        for (const auto& id : c.leftOut) {
            EXPECT_EQ(named.count(id), 1u) << id;
            EXPECT_EQ(saved.count(id), 0u) << id;
            // The left-out items are named on standard error even with --json, besides the list in
            // the JSON answer.
            EXPECT_TRUE(Has(r.err, "tunectl: left out of the profile: " + id)) << r.err;
        }
        // An item is either saved or named as left out; here this is checked for every id the tool
        // named, not just for the examples above.
        for (const auto& id : named) EXPECT_EQ(saved.count(id), 0u) << id;
        EXPECT_EQ(Files(), (std::set<std::string>{"board.state", "profile.json"}));
    }
}

TEST_F(SettingsProfile, ReadingsAndHostFedValuesAreNeitherSavedNorSet) {
    std::set<std::string> saved;
    const nlohmann::json profile = Saved();
    for (const auto& e : profile["items"]) saved.insert(e["id"].get<std::string>());
    // An ordinary item must be in the profile, or an empty one would pass the checks for absence
    // that follow.
    ASSERT_EQ(saved.count(kCStates), 1u);
    for (const char* id : {"0x0B060082", "0x0406002C", "0x0406002D"}) EXPECT_EQ(saved.count(id), 0u) << id;
    // An older profile that has the package power reading in it still applies.
    Write("old.json", R"({"items": [{"id": "0x0B060082", "value": 7}, {"id": "0x0406002C", "value": 57}]})");
    const auto r = Tool({"--json", "apply", Path("old.json")});
    // Entries for such items are passed over and do not count as wrong or failed, so the exit code
    // stays 0.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto j = tool_test::Json(r);
    EXPECT_TRUE(j["changes"].empty());
    // The skipped items are listed in another order than the file's, which names 0x0B060082 first.
    EXPECT_EQ(j["skipped"], nlohmann::json::array({"0x0406002C GPU Temperature", "0x0B060082 PPT Value[W]"}));
}

}  // namespace
