// Faults through the real tools: each takes only the fault kinds its own
// commands can fire (and every kind it takes fires in one of them), every
// command tells what was injected, and a set that fails says what the item
// holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "sim/control.h"
#include "tests/host/run_tool.h"

namespace {

namespace fs = std::filesystem;
using tool_test::RunResult;

class ToolFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "tool_faults_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Every file in the folder with its bytes.
    std::map<std::string, std::vector<uint8_t>> Snapshot() const {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& e : fs::directory_iterator(dir_)) files[e.path().filename().string()] = tool_test::Slurp(e.path());
        return files;
    }
    std::string dir_;
};

struct Tool {
    const char* name;
    const char* path;
    std::vector<std::string> kinds;  // the kinds its commands can fire
};

const std::vector<Tool>& Tools() {
    static const std::vector<Tool> tools = {
        {"tunectl", TUNECTL_PATH,
         {"map_failure", "smbus_nack", "mailbox_busy", "mailbox_reject", "mailbox_unstable", "smbus_bus_error",
          "smbus_no_completion", "smbus_read_nack", "global_lock_held", "variable_service_absent"}},
        {"romflash", ROMFLASH_PATH,
         {"map_failure", "flash_erase_failure", "flash_write_failure", "flash_partial_write", "flash_read_bitflip",
          "power_cut"}},
    };
    return tools;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

TEST_F(ToolFaults, EachToolRefusesAKindNoneOfItsCommandsCanFireAndFiresEveryOtherOne) {
    // A board and a capsule of its own for romflash's commands.
    ASSERT_EQ(tool_test::Run(ROMFLASH_PATH, {"--state", Path("board.state"), "make-capsule", Path("c.cap")}).exitCode, 0);
    for (const Tool& tool : Tools()) {
        // The command that reaches the device of the kind: every item's read, a check, an update, the
        // pre-check that reads the flash. After the first, the flash holds the capsule: --force writes it.
        const auto run = [&](const std::string& kind) {
            std::vector<std::string> args = {"--state", Path("board.state"), "--json", "--fault", kind + ":0:1"};
            if (std::string(tool.name) == "tunectl") args.insert(args.end(), {"save", Path("profile.json")});
            else if (kind == "map_failure") args.insert(args.end(), {"check", Path("c.cap")});
            else if (kind == "flash_read_bitflip") args.insert(args.end(), {"precheck", "1"});
            else args.insert(args.end(), {"update", "--force", Path("c.cap")});
            return tool_test::Run(tool.path, args);
        };
        // First every kind the tool refuses: nothing in the folder changes.
        const auto before = Snapshot();
        for (uint32_t k = 0; k < SimFaultKindCount(); ++k) {
            const std::string kind = SimFaultName(k);
            if (std::find(tool.kinds.begin(), tool.kinds.end(), kind) != tool.kinds.end()) continue;
            SCOPED_TRACE(std::string(tool.name) + " " + kind);
            const RunResult r = run(kind);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string(tool.name) + ": fault kind \"" + kind +
                                 "\" would never fire: no command of this tool reaches the " + SimFaultKindDevice(k) +
                                 " (kinds: " + Joined(tool.kinds) + ")\n");
        }
        EXPECT_EQ(Snapshot(), before) << tool.name << ": a refused fault changed the folder";
        // Then every kind it takes fires once.
        for (const std::string& kind : tool.kinds) {
            SCOPED_TRACE(std::string(tool.name) + " " + kind);
            const RunResult r = run(kind);
            EXPECT_NE(r.exitCode, 2) << r.err;
            EXPECT_EQ(tool_test::Json(r)["faultsInjected"][kind], 1) << r.out;
        }
    }
}

TEST_F(ToolFaults, EveryCommandTellsTheFaultsInjected) {
    const std::string state = Path("board.state"), profile = Path("profile.json");
    ASSERT_EQ(tool_test::Run(TUNECTL_PATH, {"--state", state, "save", profile}).exitCode, 0);
    tool_test::Spit(Path("bad.json"), {'{', '}'});
    struct Case {
        std::vector<std::string> args;
        bool inDocument;  // else on stderr, beside the JSON array
    };
    const std::vector<Case> cases = {
        {{"get", "0x03010011"}, true},
        {{"set", "0x030600FD", "42"}, true},
        {{"save", profile}, true},
        {{"apply", profile}, true},
        {{"apply", "--dry-run", profile}, true},
        {{"apply", Path("bad.json")}, true},
        {{"list"}, false},
        {{"--stats", "list"}, false},
        {{"sensors"}, false},
        {{"--stats", "sensors"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> args = {"--state", state, "--json", "--fault", "mailbox_busy:0:3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = tool_test::Run(TUNECTL_PATH, args);
        const auto j = tool_test::Json(r);
        if (c.inDocument) {
            EXPECT_EQ(j["faultsInjected"], nlohmann::json({{"mailbox_busy", 3}})) << r.out;
            EXPECT_EQ(r.err.find("faults injected"), std::string::npos) << r.err;
        } else {
            EXPECT_TRUE(j.is_array() || !j.contains("faultsInjected")) << r.out;
            EXPECT_NE(r.err.find("tunectl: faults injected: mailbox_busy 3\n"), std::string::npos) << r.err;
        }
    }
}

TEST_F(ToolFaults, ASetThatFailsSaysWhatTheItemNowHolds) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;  // on stderr; empty: nothing
    };
    const std::vector<Case> cases = {
        // The cache ratio's limit was written before the mailbox refused the rest.
        {{"--fault", "mailbox_reject:5:1", "set", "0x030600FD", "0"}, 1,
         "tunectl: the set of 0x030600FD CPU Cache Ratio failed (0 failed); the item now reads 0 (ratio 8)\n"},
        {{"--fault", "smbus_nack:4", "set", "0x0302001B", "12"}, 1,
         "tunectl: the set of 0x0302001B Memory Controller Voltage failed (0 failed); the item now reads 11 (1116.00 mV)\n"},
        {{"--fault", "mailbox_busy:20", "set", "0x03010011", "6001"}, 1,
         "tunectl: the set of 0x03010011 BCLK Frequency failed (0 failed); the item now cannot be read back "
         "(0 failed), so what it holds is not known\n"},
        {{"--json", "--fault", "mailbox_reject:5:1", "set", "0x030600FD", "0"}, 1, "the item now reads 0 (ratio 8)\n"},
        {{"set", "0x030600FD", "0"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const RunResult r = tool_test::Run(TUNECTL_PATH, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (c.says.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
}

}  // namespace
