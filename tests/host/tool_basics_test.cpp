// What both tools do as command-line tools, through the real programs:
// --version, a mistyped command or option answered with the nearest one, the
// exit codes and placeholders in --help, --json on every command, the state
// file named by the environment, the notice that a change lasts one run, and
// the man pages and bash completions the build makes and installs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/command_suggestion.h"
#include "host/common/utc_time.h"
#include "nlohmann/json.hpp"
#include "tests/host/run_tool.h"

namespace {

namespace fs = std::filesystem;
using tool_test::RunResult;

RunResult RunTool(const std::string& tool, const std::vector<std::string>& args) { return tool_test::Run(tool, args); }

std::string Slurped(const std::string& path) {
    const auto bytes = tool_test::Slurp(path);
    return std::string(bytes.begin(), bytes.end());
}

// The commands a tool has, as its bash completion (made from its definitions) lists them.
std::vector<std::string> CommandsOf(const std::string& tool) {
    const std::string script = Slurped(std::string(PAGES_DIR) + "/bash-completion/completions/" + tool);
    const std::string key = "local commands=\"";
    const size_t at = script.find(key);
    if (at == std::string::npos) return {};
    return tool_test::Words(script.substr(at + key.size(), script.find('"', at + key.size()) - at - key.size()));
}

const std::string kTunectl = TUNECTL_PATH, kRomflash = ROMFLASH_PATH;

class ToolBasics : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tool_basics_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        unsetenv("TUNECTL_STATE");
        unsetenv("ROMFLASH_STATE");
    }
    void TearDown() override {
        unsetenv("TUNECTL_STATE");
        unsetenv("ROMFLASH_STATE");
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(ToolBasics, VersionNamesTheProjectsVersionAndTheModules) {
    const RunResult t = RunTool(kTunectl, {"--version"});
    EXPECT_EQ(t.exitCode, 0);
    EXPECT_EQ(t.out, std::string("tunectl ") + PROJECT_VERSION + "\n");
    const RunResult r = RunTool(kRomflash, {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find(std::string("romflash ") + PROJECT_VERSION + "\nupdate module "), 0u) << r.out;
    EXPECT_NE(r.out.find("romwright32.so release 90.50, interface version 4\n"), std::string::npos) << r.out;
}

TEST_F(ToolBasics, AMistypedCommandOrOptionGetsTheNearest) {
    struct Case {
        const std::string* tool;
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {&kTunectl, "lst", "tunectl: unknown command \"lst\" (did you mean list?)\n"},
        {&kTunectl, "--json appyl x", "tunectl: unknown command \"appyl\" (did you mean apply?)\n"},
        {&kTunectl, "sens", "tunectl: unknown command \"sens\" (did you mean sensors?)\n"},
        {&kTunectl, "--board k900b bords", "tunectl: unknown command \"bords\" (did you mean boards?)\n"},
        {&kTunectl, "xyzzy",
         "tunectl: unknown command \"xyzzy\"; the commands: list, boards, get, set, sensors, save, apply, reboot, serve\n"},
        {&kTunectl, "", "tunectl: a command is needed: list, boards, get, set, sensors, save, apply, reboot, serve"},
        {&kTunectl, "sensors --wach 1", "tunectl: unknown option \"--wach\" (did you mean --watch?)"},
        {&kTunectl, "--jsn list", "tunectl: unknown option \"--jsn\" (did you mean --json?)"},
        {&kTunectl, "get 1 2", "tunectl: unexpected argument \"2\" (tunectl get --help shows the usage)\n"},
        {&kRomflash, "chek x.cap", "romflash: unknown command \"chek\" (did you mean check?)\n"},
        {&kRomflash, "make-capsul x.cap", "romflash: unknown command \"make-capsul\" (did you mean make-capsule?)\n"},
        {&kRomflash, "update x.cap --backp y", "romflash: unknown option \"--backp\" (did you mean --backup?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = RunTool(*c.tool, tool_test::Words(c.args));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find(c.says), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Near means near: no suggestion from far away, none between two equally near.
    EXPECT_EQ(host::NearestWord("lst", {"list", "boards"}), "list");
    EXPECT_EQ(host::NearestWord("zzzz", {"list", "boards"}), std::nullopt);
    EXPECT_EQ(host::NearestWord("sat", {"set", "sit"}), std::nullopt);
    EXPECT_EQ(host::NearestWord("sens", {"set", "sensors"}), "sensors");
    EXPECT_EQ(host::NearestWord("a", {"b"}), std::nullopt);
    EXPECT_EQ(host::EditDistance("apply", "appyl"), 1u);  // a swap of neighbours is one edit
}

TEST_F(ToolBasics, HelpListsTheExitCodesAndSaysWhatEachValueTakes) {
    struct Tool {
        const std::string* path;
        std::vector<std::string> placeholders;  // in the tool's --help
    };
    const Tool tools[] = {
        {&kTunectl, {"--state FILE", "--board NAME", "--lock-wait SECONDS", "--fault KIND[:SKIP[:COUNT]]",
                     "--sensor KIND:INDEX=VALUE", "TUNECTL_STATE", "NO_COLOR", "--version"}},
        {&kRomflash, {"--state FILE", "--caller-id N", "--flags N", "--fault KIND[:SKIP[:COUNT]]", "ROMFLASH_STATE",
                      "--version"}},
    };
    for (const Tool& t : tools) {
        const std::string name = fs::path(*t.path).filename();
        const RunResult help = RunTool(*t.path, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        for (const char* code : {"Exit status:\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N "})
            EXPECT_NE(help.out.find(code), std::string::npos) << name << ": " << code;
        for (const std::string& p : t.placeholders) EXPECT_NE(help.out.find(p), std::string::npos) << name << ": " << p;
        const std::vector<std::string> commands = CommandsOf(name);
        ASSERT_GE(commands.size(), 5u) << name;
        for (const std::string& command : commands) {
            const RunResult r = RunTool(*t.path, {command, "--help"});
            EXPECT_EQ(r.exitCode, 0) << name << " " << command;
            EXPECT_EQ(r.out.find(" TEXT"), std::string::npos) << name << " " << command << ":\n" << r.out;
        }
    }
    const std::map<std::string, std::string> commandHelp = {
        {"get", "Usage: "}, {"set", " ID VALUE"}, {"sensors", "--watch SECONDS"}, {"save", " FILE"}};
    for (const auto& [command, shows] : commandHelp)
        EXPECT_NE(RunTool(kTunectl, {command, "--help"}).out.find(shows), std::string::npos) << command;
    EXPECT_NE(RunTool(kTunectl, {"sensors", "--help"}).out.find("Exit status 1 when a reading"), std::string::npos);
    EXPECT_NE(RunTool(kRomflash, {"update", "--help"}).out.find("--backup FILE"), std::string::npos);
}

// Every command of both tools, each with --json: stdout holds one JSON document, whatever the
// command's exit status. A command the tools gain needs a row here.
TEST_F(ToolBasics, JsonOnEveryCommandIsOneDocument) {
    const std::string ts = Path("t.state"), rs = Path("r.state"), profile = Path("p.json"), cap = Path("u.cap");
    ASSERT_EQ(RunTool(kRomflash, {"--state", rs, "make-capsule", cap, "--changed-blocks", "2"}).exitCode, 0);
    const std::map<std::string, std::vector<std::vector<std::string>>> runs = {
        {"tunectl list", {{"list"}}},
        {"tunectl boards", {{"boards"}}},
        {"tunectl get", {{"get", "0x00060001"}}},
        {"tunectl set", {{"set", "0x09080000", "1"}, {"set", "0x00070005", "1"}}},
        {"tunectl sensors", {{"sensors"}}},
        {"tunectl save", {{"save", profile}}},
        {"tunectl apply", {{"apply", profile}, {"apply", "--dry-run", profile}}},
        {"romflash make-capsule", {{"make-capsule", Path("other.cap")}}},
        {"romflash check", {{"check", cap}}},
        {"romflash update", {{"update", cap}}},
        {"romflash read", {{"read", Path("image.bin")}}},
        {"romflash precheck", {{"precheck", "1"}}},
        {"romflash info", {{"info"}, {"info", cap}}},
        {"romflash verify", {{"verify", cap}}},
        {"tunectl reboot", {{"reboot"}}},
        {"romflash reboot", {{"reboot"}}},
    };
    for (const std::string* tool : {&kTunectl, &kRomflash}) {
        const std::string name = fs::path(*tool).filename();
        for (const std::string& command : CommandsOf(name)) {
            // serve runs until it is stopped and answers in JSON over HTTP; its own tests cover it.
            if (name == "tunectl" && command == "serve") continue;
            const auto row = runs.find(name + " " + command);
            ASSERT_NE(row, runs.end()) << name + " " + command + " has no row";
            for (const auto& args : row->second) {
                std::vector<std::string> all = {"--state", name == "tunectl" ? ts : rs, "--json"};
                all.insert(all.end(), args.begin(), args.end());
                const RunResult r = RunTool(*tool, all);
                SCOPED_TRACE(name + " " + tool_test::Words(command)[0]);
                EXPECT_LT(r.exitCode, 2) << r.err;
                EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;
            }
        }
    }
    const nlohmann::json boards = nlohmann::json::parse(RunTool(kTunectl, {"--json", "boards"}).out);
    ASSERT_TRUE(boards.is_array());
    EXPECT_EQ(boards[0]["name"], "k900b");
    const std::string text = RunTool(kTunectl, {"boards"}).out;
    EXPECT_EQ(boards.size(), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST_F(ToolBasics, TheEnvironmentNamesTheStateAndAnExplicitStateWins) {
    const std::string fromEnv = Path("env.state"), explicitState = Path("explicit.state");
    ASSERT_EQ(setenv("TUNECTL_STATE", fromEnv.c_str(), 1), 0);
    EXPECT_EQ(RunTool(kTunectl, tool_test::Words("set 0x09080000 1 --store")).exitCode, 0);
    EXPECT_TRUE(fs::exists(fromEnv));
    EXPECT_EQ(tool_test::Json(RunTool(kTunectl, tool_test::Words("--json get 0x09080000")))["value"], 1)
        << "the next run reads the state the environment names";
    const auto envBefore = tool_test::Slurp(fromEnv);
    EXPECT_EQ(RunTool(kTunectl, {"--state", explicitState, "set", "0x09080000", "3", "--store"}).exitCode, 0);
    EXPECT_TRUE(tool_test::Slurp(fromEnv) == envBefore) << "--state wins over TUNECTL_STATE";
    EXPECT_EQ(tool_test::Json(RunTool(kTunectl, {"--state", explicitState, "--json", "get", "0x09080000"}))["value"], 3);
    EXPECT_EQ(tool_test::Json(RunTool(kTunectl, tool_test::Words("--json get 0x09080000")))["value"], 1);
    ASSERT_EQ(setenv("TUNECTL_STATE", "", 1), 0);  // empty: no state
    EXPECT_EQ(tool_test::Json(RunTool(kTunectl, tool_test::Words("--json get 0x09080000")))["value"], 0);

    const std::string romEnv = Path("rom-env.state"), romExplicit = Path("rom-explicit.state");
    ASSERT_EQ(setenv("ROMFLASH_STATE", romEnv.c_str(), 1), 0);
    EXPECT_EQ(RunTool(kRomflash, {"precheck", "1"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(romEnv));
    EXPECT_EQ(RunTool(kRomflash, {"--state", romExplicit, "precheck", "1"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(romExplicit));
    EXPECT_EQ(RunTool(kRomflash, {"--help"}).out.find("(Env:ROMFLASH_STATE)") != std::string::npos, true);
}

TEST_F(ToolBasics, AChangeWithoutAStateIsSaidOnceToLastOnlyThisRun) {
    const std::string profile = Path("p.json");
    ASSERT_EQ(RunTool(kTunectl, {"save", profile}).exitCode, 0);
    // Two entries that differ from a fresh board's.
    nlohmann::json doc = nlohmann::json::parse(Slurped(profile));
    int changed = 0;
    for (auto& item : doc["items"])
        if (item["id"] == "0x09080000" || item["id"] == "0x0B070061") {
            item["value"] = item["value"] == 0 ? 1 : 0;
            ++changed;
        }
    ASSERT_EQ(changed, 2);
    const std::string edited = doc.dump();
    tool_test::Spit(profile, std::vector<uint8_t>(edited.begin(), edited.end()));
    const std::string notice = "lasts only for this run";
    struct Case {
        std::vector<std::string> args;
        const char* env;  // TUNECTL_STATE
        int notices;
    };
    const std::vector<Case> cases = {
        {{"set", "0x09080000", "1"}, nullptr, 1},
        {{"--json", "set", "0x09080000", "1"}, nullptr, 1},
        {{"apply", profile}, nullptr, 1},
        {{"apply", "--dry-run", profile}, nullptr, 0},
        {{"--state", Path("s"), "set", "0x09080000", "1"}, nullptr, 0},
        {{"set", "0x09080000", "1"}, "env", 0},
        {{"get", "0x09080000"}, nullptr, 0},
        {{"set", "0x09080000", "banana"}, nullptr, 0},  // refused: nothing changed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.env ? "TUNECTL_STATE " : "") << c.args[c.args.size() - 2] << " "
                                        << c.args.back());
        if (c.env) setenv("TUNECTL_STATE", Path(c.env).c_str(), 1);
        else unsetenv("TUNECTL_STATE");
        const RunResult r = RunTool(kTunectl, c.args);
        size_t n = 0;
        for (size_t at = r.err.find(notice); at != std::string::npos; at = r.err.find(notice, at + 1)) ++n;
        EXPECT_EQ(n, static_cast<size_t>(c.notices)) << r.err;
        EXPECT_EQ(r.out.find(notice), std::string::npos);
        if (c.notices) {
            EXPECT_NE(r.err.find("--state (or TUNECTL_STATE)"), std::string::npos) << r.err;
        }
    }
}

TEST_F(ToolBasics, ManPagesAndCompletionsAreMadeAndInstalled) {
    const std::string prefix = Path("prefix");
    const RunResult install = RunTool(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    for (const char* tool : {"tunectl", "romflash"}) {
        SCOPED_TRACE(tool);
        const std::string man = Slurped(prefix + "/share/man/man1/" + tool + ".1");
        EXPECT_EQ(man.find(".TH " + std::string(tool == std::string("tunectl") ? "TUNECTL" : "ROMFLASH") + " 1 "), 0u);
        for (const char* section : {".SH NAME\n", ".SH SYNOPSIS\n", ".SH OPTIONS\n", ".SH COMMANDS\n", ".SH EXIT STATUS\n",
                                    ".SH ENVIRONMENT\n", "\\-\\-state\\fR \\fIFILE\\fR"})
            EXPECT_NE(man.find(section), std::string::npos) << section;
        for (std::string command : CommandsOf(tool)) {
            if (const size_t dash = command.find('-'); dash != std::string::npos) command.replace(dash, 1, "\\-");
            EXPECT_NE(man.find(".SS " + command + "\n"), std::string::npos) << command;
        }
        // The installed tool runs, with the libraries it loads installed beside it.
        const RunResult version = RunTool(prefix + "/bin/" + tool, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << version.err;
        EXPECT_NE(version.out.find(PROJECT_VERSION), std::string::npos);
    }
    EXPECT_EQ(RunTool(prefix + "/bin/tunectl", {"--json", "get", "0x00060001"}).exitCode, 0);
    EXPECT_EQ(RunTool(prefix + "/bin/romflash", {"precheck", "1"}).exitCode, 0);
    struct Completion {
        const char* line;  // the words typed so far, the last one being completed
        const char* offers;
    };
    for (Completion c : {Completion{"tunectl se", "set sensors serve"}, Completion{"tunectl sensors --w", "--watch"},
                         Completion{"tunectl --fault map", "map_failure"},
                         Completion{"tunectl --board k900b-cpu-l", "k900b-cpu-limit-90"},
                         Completion{"tunectl --board k900b sa", "save"},
                         Completion{"romflash --lock-wait 5 ch", "check"},
                         Completion{"romflash update x --ba", "--backup"}}) {
        const std::vector<std::string> words = tool_test::Words(c.line);
        const std::string script = "source \"" + prefix + "/share/bash-completion/completions/" + words[0] +
                                   "\"; COMP_WORDS=(" + c.line + "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                                   "; _" + words[0] + "; echo \"${COMPREPLY[*]}\"";
        const RunResult r = RunTool("/bin/bash", {"-c", script});
        EXPECT_EQ(r.out, std::string(c.offers) + "\n") << c.line << r.err;
    }
}

TEST(ToolTimes, IsoTimesAreUtcToTheMillisecond) {
    using std::chrono::milliseconds;
    using std::chrono::system_clock;
    struct Case {
        int64_t ms;
        const char* text;
    };
    for (Case c : {Case{0, "1970-01-01T00:00:00.000Z"}, Case{951782400123, "2000-02-29T00:00:00.123Z"},
                   Case{1798761599999, "2026-12-31T23:59:59.999Z"}, Case{-1, "1969-12-31T23:59:59.999Z"}})
        EXPECT_EQ(host::Iso8601Utc(system_clock::time_point(milliseconds(c.ms))), c.text) << c.ms;
}

}  // namespace
