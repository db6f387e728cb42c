// tunectl --stats: what loading the plug-in and the command cost, checked
// against the same calls made on the board in this process.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/command_stats.h"
#include "nlohmann/json.hpp"
#include "sim/control.h"
#include "tests/host/run_tool.h"
#include "tests/support/plugin_host.h"

namespace {

// Measures the simulated board directly and compares the result with the figures tunectl reports,
// then compares the tool's text and JSON reports with each other. Board snapshots are subtracted
// to give a BoardCost, and each JSON stats part is read into the same type, so the two sides can
// be compared with plain equality. Text reports go through StatsRows, which makes them searchable
// by label. The last two tests call the host formatting and subtraction functions directly,
// without running the tool.
constexpr ItemId kBaseClock = 0x03010011;  // "BCLK Frequency", read through the overclocking mailbox

tool_test::RunResult Tunectl(const std::string& args) { return tool_test::Run(TUNECTL_PATH, tool_test::Words(args)); }

// A counter missing from the map means zero movement. Comparing two maps therefore also fails when
// one side lists a counter the other lacks.
struct BoardCost {
    std::map<std::string, uint64_t> counters;  // those that moved
    uint64_t boardTimeUs = 0;
};

struct BoardReading {
    std::vector<uint64_t> counters;
    uint64_t timeUs;
};

BoardReading ReadBoard() {
    BoardReading r{{}, SimVirtualTimeUs()};
    for (uint32_t c = 0; c < SimCounterCount(); ++c) r.counters.push_back(SimCounterValue(c));
    return r;
}

// Counters are paired by index, so the later reading must not have more of them than the earlier
// one. The board must not be reset in between, because the unsigned subtraction would wrap. A
// counter going from 20 to 25 is stored as 5, and an unchanged one is left out.
BoardCost Between(const BoardReading& from, const BoardReading& to) {
    BoardCost cost{{}, to.timeUs - from.timeUs};
    for (uint32_t c = 0; c < to.counters.size(); ++c)
        if (to.counters[c] != from.counters[c]) cost.counters[SimCounterName(c)] = to.counters[c] - from.counters[c];
    return cost;
}

BoardCost FromJson(const nlohmann::json& part) {
    BoardCost cost{{}, part["boardTimeUs"].get<uint64_t>()};
    for (const auto& [name, n] : part["counters"].items()) cost.counters[name] = n.get<uint64_t>();
    return cost;
}

// Absent names read as 0, so callers can add up or compare counters that a part never listed.
uint64_t Counter(const BoardCost& cost, const std::string& name) {
    const auto it = cost.counters.find(name);
    return it == cost.counters.end() ? 0 : it->second;
}

TEST(TunectlStats, AGetShowsWhatTheBoardCountedForLoadAndCall) {
    // The same load and GetItem, made here on a fresh default board.
    const std::string board = SimBoardName();
    ASSERT_EQ(SimSelectBoard(board.c_str()), 0);
    test_support::PluginHost host(TUNELINK_PATH);
    const BoardReading start = ReadBoard();
    ASSERT_TRUE(host.Load()) << host.Error();
    // This single reading ends the load and starts the get, so each count falls in exactly one of
    // the two parts.
    const BoardReading loaded = ReadBoard();
    const auto* item = host.Find(kBaseClock);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(test_support::CallGet(*item).status, STATUS_OK);
    // The closing reading is taken before Unload, which keeps the cost of unloading out of the
    // get.
    const BoardCost load = Between(start, loaded), get = Between(loaded, ReadBoard());
    host.Unload();

    const auto r = Tunectl("--json --stats get 0x03010011");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = tool_test::Json(r);
    const BoardCost toolLoad = FromJson(j["stats"]["load"]), toolGet = FromJson(j["stats"]["command"]);
    EXPECT_EQ(toolLoad.counters, load.counters);
    EXPECT_EQ(toolLoad.boardTimeUs, load.boardTimeUs);
    EXPECT_EQ(toolGet.counters, get.counters);
    EXPECT_EQ(toolGet.boardTimeUs, get.boardTimeUs);
    // One mailbox read: the command and its read-back through the mailbox MSRs, no port or SMI.
    EXPECT_EQ(Counter(toolGet, "mailbox_command"), 1u);
    EXPECT_EQ(Counter(toolGet, "msr_read"), 5u);
    EXPECT_EQ(Counter(toolGet, "msr_write"), 1u);
    EXPECT_EQ(Counter(toolGet, "port_read") + Counter(toolGet, "port_write") + Counter(toolGet, "smi"), 0u);
    // CPU time varies from run to run, so only its type is checked.
    EXPECT_TRUE(j["stats"]["command"]["cpuTimeUs"].is_number_unsigned());
}

// The block's rows by label: the cells of load, command and total.
std::map<std::string, std::vector<std::string>> StatsRows(const std::string& block) {
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);) {
        const auto words = tool_test::Words(line);
        // Skips the blank line that opens the block. The heading "stats load command total" has
        // exactly four words, so it is kept under the label "stats".
        if (words.size() < 4) continue;
        const std::vector<std::string> cells(words.end() - 3, words.end());
        std::string label;
        // All words before the last three form the label, so "board time ms" followed by three
        // cells stays one label. Writing i + 3 < size avoids subtracting from an unsigned size.
        for (size_t i = 0; i + 3 < words.size(); ++i) label += (label.empty() ? "" : " ") + words[i];
        rows[label] = cells;
    }
    return rows;
}

TEST(TunectlStats, TextIsTheCommandsOutputThenABlockWithTheJsonFigures) {
    const auto plain = Tunectl("get 0x03010011");
    const auto r = Tunectl("--stats get 0x03010011");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Must stop the test on failure: the substr below throws if the output is shorter than the
    // plain one.
    ASSERT_EQ(r.out.compare(0, plain.out.size(), plain.out), 0) << r.out;
    const std::string block = r.out.substr(plain.out.size());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    ASSERT_EQ(block.rfind("\nstats ", 0), 0u) << block;

    const auto rows = StatsRows(block);
    EXPECT_EQ(rows.at("stats"), (std::vector<std::string>{"load", "command", "total"}));
    const auto j = tool_test::Json(Tunectl("--json --stats get 0x03010011"))["stats"];
    const BoardCost parts[] = {FromJson(j["load"]), FromJson(j["command"]), FromJson(j["total"])};
    size_t counterRows = 0;
    for (const auto& [label, cells] : rows) {
        // The heading and the two time rows are not counters; the labels left over must be counter
        // names.
        if (label == "stats" || label == "board time ms" || label == "host CPU time ms") continue;
        ++counterRows;
        // A counter that moved in only one part still has three cells, and the part without it
        // must print 0.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cells[i], std::to_string(Counter(parts[i], label))) << label << " " << i;
    }
    EXPECT_EQ(counterRows, parts[2].counters.size());  // a row for every counter that moved, no more
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows.at("board time ms")[i], host::MillisecondsText(parts[i].boardTimeUs));
    EXPECT_EQ(rows.count("host CPU time ms"), 1u);
}

TEST(TunectlStats, LoadingCostsTheSameWhateverTheCommandAndAddsUpWithIt) {
    // The load part of a list serves as the yardstick for the other commands.
    const auto reference = tool_test::Json(Tunectl("--json --stats list"))["stats"]["load"];
    // The set of 0x00060001 exits with 1, so no exit code is checked here; a failed command must
    // still report the same load.
    for (const char* args : {"--json --stats get 0x03010011", "--json --stats set 0x00060001 1",
                             "--json --stats sensors", "--json --stats set 0x03010011 6100 --apply"}) {
        const auto r = Tunectl(args);
        const auto stats = tool_test::Json(r)["stats"];
        EXPECT_EQ(stats["load"]["counters"], reference["counters"]) << args;
        EXPECT_EQ(stats["load"]["boardTimeUs"], reference["boardTimeUs"]) << args;
        const BoardCost load = FromJson(stats["load"]), command = FromJson(stats["command"]),
                        total = FromJson(stats["total"]);
        for (const auto& [name, n] : total.counters)
            EXPECT_EQ(n, Counter(load, name) + Counter(command, name)) << args << " " << name;
        EXPECT_EQ(total.boardTimeUs, load.boardTimeUs + command.boardTimeUs) << args;
    }
}

TEST(TunectlStats, ArraysBecomeObjectsOnlyWithStats) {
    struct Case {
        const char* command;
        const char* key;
    };
    // Overwritten on each pass, so after the loop it holds the sensors run. That case must stay
    // last for the port_read comparison at the end.
    BoardCost oneSample;
    for (Case c : {Case{"list", "items"}, Case{"sensors", "sensors"}}) {
        const auto plain = tool_test::Json(Tunectl(std::string("--json ") + c.command));
        const auto withStats = tool_test::Json(Tunectl(std::string("--json --stats ") + c.command));
        ASSERT_TRUE(plain.is_array()) << c.command;
        ASSERT_TRUE(withStats.is_object()) << c.command;
        EXPECT_EQ(withStats.size(), 2u);
        EXPECT_EQ(withStats[c.key], plain) << c.command;
        EXPECT_TRUE(withStats["stats"]["command"]["counters"].is_object());
        oneSample = FromJson(withStats["stats"]["command"]);
    }
    // A watch's lines stay arrays; one more line, after the last sample, holds the stats.
    const auto r = Tunectl("--json --stats sensors --watch 1 --samples 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<nlohmann::json> docs;
    for (std::string line; std::getline(lines, line);) docs.push_back(nlohmann::json::parse(line));
    // Two samples and the stats line make three; the indexing below depends on it.
    ASSERT_EQ(docs.size(), 3u) << r.out;
    EXPECT_EQ(docs[0].size(), 17u);
    EXPECT_EQ(docs[1].size(), 17u);
    ASSERT_EQ(docs[2].size(), 1u);
    // Both samples are in the command's cost.
    EXPECT_GT(Counter(FromJson(docs[2]["stats"]["command"]), "port_read"), Counter(oneSample, "port_read"));
}

TEST(TunectlStats, FailuresShowWhatWasDoneButUsageErrorsShowNothing) {
    struct Case {
        const char* args;
        int exitCode;
        bool statsShown;  // the plug-in was loaded before the failure (names and values are its own to read)
    };
    for (Case c : {Case{"get 0x12345678", 2, true}, Case{"set 0x00060001 1", 1, true},
                   Case{"apply /nonexistent/profile.json", 2, true}, Case{"get banana", 2, true},
                   Case{"--board nowhere list", 2, false}, Case{"set 0x00060001 x", 2, true},
                   Case{"sensors --watch 0", 2, false}, Case{"--lock-wait x list", 2, false},
                   Case{"--sensor fan:7=100 sensors", 2, false}}) {
        const auto text = Tunectl(std::string("--stats ") + c.args);
        EXPECT_EQ(text.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(text.out.find("\nstats ") != std::string::npos, c.statsShown) << c.args << ":\n" << text.out;
        // Exit code 1 means the command ran and was refused, so a message on stderr is required
        // only for 2.
        if (c.exitCode == 2) {
            EXPECT_NE(text.err.find("tunectl: "), std::string::npos) << c.args;
        }

        const auto json = Tunectl(std::string("--json --stats ") + c.args);
        EXPECT_EQ(json.exitCode, c.exitCode) << c.args;
        // Without stats, stdout must be wholly empty even in JSON mode, so there is no document to
        // parse.
        if (!c.statsShown) {
            EXPECT_TRUE(json.out.empty()) << c.args << ":\n" << json.out;
            continue;
        }
        const auto j = tool_test::Json(json);
        EXPECT_TRUE(j["stats"]["load"]["counters"].contains("port_read")) << c.args;
    }
    // An unknown item: the plug-in was loaded, nothing else was done.
    const auto j = tool_test::Json(Tunectl("--json --stats get 0x12345678"));
    // The one key is "stats": no item is reported beside it.
    EXPECT_EQ(j.size(), 1u);
    EXPECT_TRUE(j["stats"]["command"]["counters"].empty()) << j.dump();
}

TEST(CommandStats, MillisecondsHaveThreeDecimals) {
    struct Case {
        uint64_t us;
        const char* text;
    };
    // The last three digits become the decimals, padded with zeros: 18262 gives 18 and 262, and 1
    // gives 0.001. The largest value would lose digits if it passed through a double.
    for (Case c : {Case{0, "0.000"}, Case{1, "0.001"}, Case{999, "0.999"}, Case{1000, "1.000"},
                   Case{18262, "18.262"}, Case{UINT64_MAX, "18446744073709551.615"}})
        EXPECT_EQ(host::MillisecondsText(c.us), c.text) << c.us;
}

TEST(CommandStats, OnlyCountersThatMovedAreToldByTheBoardsNames) {
    host::CostReading from, to;
    from.counters = {10, 20, 30, 40};
    // By index: 0 is unchanged and left out, 1 gives 25 - 20 = 5, 2 fell from 30 to 3 and is left
    // out, 3 gives 41 - 40 = 1, and 4 has nothing to subtract from and is left out.
    to.counters = {10, 25, 3, 41, 7};  // a counter that fell (a board reset) and one the earlier reading lacked
    from.boardTimeUs = 500;
    to.boardTimeUs = 400;
    const host::Cost cost = host::CostBetween(from, to);
    ASSERT_EQ(cost.counters.size(), 2u);
    EXPECT_EQ(cost.counters[0], (std::pair<std::string, uint64_t>{SimCounterName(1), 5}));
    EXPECT_EQ(cost.counters[1], (std::pair<std::string, uint64_t>{SimCounterName(3), 1}));
    // Time that runs backwards, 500 to 400, is reported as 0 instead of wrapping to a huge
    // unsigned number.
    EXPECT_EQ(cost.boardTimeUs, 0u);
}

}  // namespace
