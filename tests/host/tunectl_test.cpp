// Runs the tunectl program as a person would and checks its output and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "tests/host/run_tool.h"

namespace {

using tool_test::ById;
using tool_test::RunResult;

RunResult Tunectl(const std::string& args) { return tool_test::Run(TUNECTL_PATH, tool_test::Words(args)); }

TEST(Tunectl, JsonListHasEveryRegisteredItemWithItsWords) {
    const RunResult r = Tunectl("--json list");
    ASSERT_EQ(r.exitCode, 0);
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j.is_array());
    ASSERT_GE(j.size(), 6u);
    EXPECT_EQ(j[0]["id"], "0x000600A0") << "in registration order: the system information header first";
    const auto header = ById(j, "0x000600A0");
    EXPECT_TRUE(header["name"].is_null());
    const auto flag = ById(j, "0x00060001");
    EXPECT_EQ(flag["name"], "Item flag");
    EXPECT_EQ(flag["value"], 0x40);
    EXPECT_EQ(flag["status"], 1);
    EXPECT_EQ(flag["flags"], 0x40000000u);
    EXPECT_TRUE(flag["physical"].is_null());
    const auto newCpu = ById(j, "0x00070005");
    EXPECT_EQ(newCpu["count"], 2);
    EXPECT_TRUE(newCpu["options"].is_null());
    // Physical values with their units.
    const auto bclk = ById(j, "0x03010011");
    EXPECT_EQ(bclk["name"], "BCLK Frequency");
    EXPECT_EQ(bclk["physical"], "100.000 MHz");
    EXPECT_EQ(ById(j, "0x03060013")["physical"], "ratio 58");
    const auto svid = ById(j, "0x030D0012");
    EXPECT_EQ(svid["name"], "Global Core SVID Voltage");
    EXPECT_EQ(svid["status"], 1);
    EXPECT_EQ(svid["physical"], "offset 0 mV, target auto, mode 0");
    for (const char* key : {"id", "name", "flags", "defaultValue", "minimum", "step", "count", "options",
                            "lowerLimit", "upperLimit", "status", "value", "physical"})
        EXPECT_TRUE(header.contains(key)) << key;
}

// The rows of a text list: the lines between the header and the blank line before the legend.
std::vector<std::string> TableRows(const std::string& out) {
    std::vector<std::string> rows;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line) && !line.empty()) rows.push_back(line);
    return rows;
}

TEST(Tunectl, TextListIsATableWithOneRowPerItem) {
    const nlohmann::json items = nlohmann::json::parse(Tunectl("--json list").out);
    const RunResult all = Tunectl("list --all");
    ASSERT_EQ(all.exitCode, 0);
    EXPECT_NE(all.out.find("New CPU Installed"), std::string::npos);
    EXPECT_EQ(TableRows(all.out).size(), items.size()) << "with --all, one row per registered item";
    // Without --all a terminal gets what a person sets and reads: no hidden item, no row without a name.
    std::vector<std::string> shown;
    for (const auto& item : items)
        if (!(item["flags"].get<uint32_t>() & 0x40000000u) && item["name"].is_string()) shown.push_back(item["id"]);
    const RunResult list = Tunectl("list");
    ASSERT_EQ(list.exitCode, 0);
    std::vector<std::string> ids;
    for (const auto& row : TableRows(list.out)) ids.push_back(row.substr(0, 10));
    EXPECT_EQ(ids, shown);
    EXPECT_LT(shown.size(), items.size());
    // The legend of the flag and status words under the table.
    for (const char* word : {"Flags: H hidden", "R read-only", "Status: 1 ok", "0x21 ok,default", "2 unsupported"})
        EXPECT_NE(list.out.find(word), std::string::npos) << word;
}

TEST(Tunectl, ExitCodesTellSuccessFailureAndUsage) {
    struct Case {
        const char* args;
        int exitCode;
    };
    // Code 1 means the request was understood but did not succeed; code 2 means it made no sense.
    // The same item shows both: setting it to 1 exits with 1, setting it to x exits with 2. An
    // unknown item or board also counts as 2.
    for (Case c : {Case{"get 0x00060001", 0}, Case{"set 0x00060001 1", 1}, Case{"get 0x12345678", 2},
                   Case{"get banana", 2}, Case{"--board nowhere list", 2}, Case{"set 0x00060001 x", 2},
                   Case{"boards", 0}})
        EXPECT_EQ(Tunectl(c.args).exitCode, c.exitCode) << c.args;
}

TEST(Tunectl, JsonSetReportsTheStatusOfSetItem) {
    const RunResult r = Tunectl("--json set 0x00070005 1 --store");
    EXPECT_EQ(r.exitCode, 1);
    // The JSON is written even though the command exits with 1. The status inside it is 2, so the
    // exit code is not a copy of the status.
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["status"], 2);
    EXPECT_EQ(j["operation"], 1);
    EXPECT_EQ(j["item"]["value"], 0);
}

// A value outside an item's range, through the real tool on a state file: the
// set fails before the plug-in touches a device or the BIOS (the command's
// part of the board's counters shows no write, mapping or SMI), under a fault
// too, and the state is as it was.
TEST(Tunectl, AValueOutsideTheRangeFailsWithoutAnyAccess) {
    char folder[] = "/tmp/tunectl_range_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string state = std::string(folder) + "/s";
    ASSERT_EQ(tool_test::Run(TUNECTL_PATH, {"--state", state, "get", "0x00060001"}).exitCode, 0);
    const std::vector<uint8_t> before = tool_test::Slurp(state);
    // --raw: past the tool's own check, to the item's.
    const std::vector<std::vector<std::string>> sets = {
        {"set", "--raw", "0x030600F0", "8"},   {"set", "--raw", "0x030600F0", "254"},
        {"set", "--raw", "0x030600F5", "4"},   {"set", "--raw", "0x030600F5", "-2147483648"},
        {"set", "--raw", "0x0B060081", "-1"},  {"set", "--raw", "0x0B060081", "4096"},
        {"set", "--raw", "0x0B060080", "2"},   {"--fault", "map_failure:85:1", "set", "--raw", "0x0B060080", "-2147483648"},
    };
    for (const auto& set : sets) {
        std::vector<std::string> args = {"--state", state, "--json", "--stats"};
        args.insert(args.end(), set.begin(), set.end());
        SCOPED_TRACE(testing::Message() << set[set.size() - 2] << " " << set.back());
        const tool_test::RunResult r = tool_test::Run(TUNECTL_PATH, args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const nlohmann::json j = tool_test::Json(r);
        EXPECT_EQ(j["status"], 0);
        // The tool reads the item back to show it ("PPT Limit[W]" reads two MSRs); nothing else moved.
        const nlohmann::json& counters = j["stats"]["command"]["counters"];
        for (const char* access : {"msr_write", "port_read", "port_write", "map", "smi", "mailbox_command",
                                   "smbus_transaction", "sleep", "lock"})
            EXPECT_FALSE(counters.contains(access)) << access << " in " << counters.dump();
        EXPECT_TRUE(tool_test::Slurp(state) == before);
    }
    std::filesystem::remove_all(folder);
}

// The monitor with sensors set on the simulated board before the command.
constexpr const char* kSetSensors =
    "--sensor temperature:0=61 --sensor temperature:2=-5 --sensor rail:1=12300 --sensor fan:0=0 --sensor fan:2=3000";

TEST(TunectlSensors, TextGroupsTheSetReadingsWithTheirUnits) {
    const RunResult r = Tunectl(std::string(kSetSensors) + " sensors");
    ASSERT_EQ(r.exitCode, 0);
    // The newlines in the expected text pin whole lines: a heading stands alone and nothing
    // follows a unit. A stopped fan must show as 0 rpm instead of being left out, and the rail set
    // to 12300 must read 12.288 V, not 12.300 V.
    for (const char* line : {"Temperatures\n", "  CPU                        61.0 °C\n",
                             "  Motherboard                -5.0 °C\n", "\nFans\n",
                             "  CPU Fan                    0 rpm\n", "\nVoltages\n",
                             "  +12V                       12.288 V\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    // Compares first occurrences. "Fans" with its s cannot match inside the "CPU Fan" row, so this
    // really compares the headings.
    EXPECT_LT(r.out.find("Temperatures"), r.out.find("Fans"));
    EXPECT_LT(r.out.find("Fans"), r.out.find("Voltages"));
}

TEST(TunectlSensors, JsonIsAnArrayOfTheSameReadings) {
    const RunResult r = Tunectl(std::string(kSetSensors) + " --json sensors");
    ASSERT_EQ(r.exitCode, 0);
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 17u);
    struct Expected {
        const char* id;
        const char* name;
        const char* group;
        double value;
        const char* unit;
    };
    for (Expected e : {Expected{"0x06030012", "CPU", "temperature", 61.0, "°C"},
                       Expected{"0x06030020", "Motherboard", "temperature", -5.0, "°C"},
                       Expected{"0x06040013", "CPU Fan", "fan", 0, "rpm"},
                       Expected{"0x06020080", "+12V", "voltage", 12.288, "V"}}) {
        const auto reading = ById(j, e.id);
        EXPECT_EQ(reading["name"], e.name);
        EXPECT_EQ(reading["group"], e.group);
        EXPECT_DOUBLE_EQ(reading["value"].get<double>(), e.value) << e.name;
        EXPECT_EQ(reading["unit"], e.unit);
        EXPECT_EQ(reading["status"], 1);
    }
    // A fan on a chassis header turns with its controller's duty, below its full speed.
    const auto chassisFan = ById(j, "0x06040051");
    EXPECT_EQ(chassisFan["name"], "Chassis Fan 1");
    EXPECT_GT(chassisFan["value"].get<int>(), 0);
    EXPECT_LE(chassisFan["value"].get<int>(), 3000);
}

TEST(TunectlSensors, WatchOnAPipeWritesALineASampleUpToItsBound) {
    // The bound on samples is what ends the program; without it the read loop in Tunectl would
    // wait for an end of file that does not come.
    const RunResult r = Tunectl(std::string(kSetSensors) + " sensors --watch 1 --samples 2");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find("sample 1: CPU 61.0 °C, "), 0u) << r.out;
    EXPECT_NE(r.out.find("\nsample 2: CPU 61.0 °C, "), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    EXPECT_EQ(r.out.find('\033'), std::string::npos);  // no redrawing off a terminal

    const RunResult json = Tunectl("--json sensors --watch 1 --samples 2");
    ASSERT_EQ(json.exitCode, 0);
    // Each sample is one complete JSON document on its own line. The parser rejects trailing text
    // other than white space, so cutting at the first newline and parsing both halves proves there
    // are two documents and no more.
    const size_t end = json.out.find('\n');
    EXPECT_EQ(nlohmann::json::parse(json.out.substr(0, end)).size(), 17u);
    EXPECT_EQ(nlohmann::json::parse(json.out.substr(end + 1)).size(), 17u);
}

TEST(TunectlSensors, AnInterruptEndsAWatchCleanly) {
    // Started as a child with a known process id, since Tunectl gives no way to signal the
    // program. There is no sample bound here, so the interrupt has to end the watch.
    tool_test::Child child(TUNECTL_PATH, {"sensors", "--watch", "1"});
    // Interrupt once the first sample is out, so the handler is in place.
    for (int i = 0; i < 400 && tool_test::Slurp(child.OutPath()).empty(); ++i) usleep(10000);
    kill(child.Pid(), SIGINT);
    const auto r = child.Wait();
    // SIGINT kills a process by default, so exit code 0 shows that the program caught it and left
    // through its normal path.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("sample 1: CPU "), 0u) << r.out;
}

TEST(TunectlSensors, UsageErrorsExitTwoWithOneLine) {
    for (const char* args : {"sensors --watch 0", "sensors --watch x", "sensors --samples 2", "list --watch 1",
                             "--sensor temperature:0=200 sensors", "--sensor temperature:4=50 sensors",
                             "--sensor fan:7=100 sensors", "--sensor volts:0=1 sensors"}) {
        const auto r = Tunectl(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

}  // namespace
