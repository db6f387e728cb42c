// tunectl sensors against the limits the monitor's items advertise, through the
// real tool: a sensor set past each kind of limit raises that reading's alarm
// in the text, the JSON and the exit status, and a reading inside (or on) its
// limits raises none; colour only on a terminal without NO_COLOR; the times
// and period of a watch's samples.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "tests/host/run_tool.h"

namespace {

using tool_test::RunResult;

// The CPU's second fan header has no fan on the default board, which stands below its low limit:
// every run here puts a fan on it, so that only the sensor a case sets can raise an alarm.
std::vector<std::string> SensorArgs(const std::string& board, const std::string& setting) {
    std::vector<std::string> args = {"--board", board, "--sensor", "fan:1=3000"};
    if (!setting.empty()) args.insert(args.end(), {"--sensor", setting});
    return args;
}

// The line of the table that names `name` (its name then spaces), or "".
std::string LineOf(const std::string& table, const std::string& name) {
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  " + name + "  ", 0) == 0) return line;
    return "";
}

TEST(SensorAlarms, EachKindOfLimitRaisesItsReadingsAlarm) {
    struct Case {
        const char* board;
        const char* setting;  // --sensor
        const char* id;       // the reading it moves
        const char* name;
        nlohmann::json min, max;
        bool alarm;
        const char* shows;  // the reading's line from its value on
    };
    const Case cases[] = {
        {"k900b", "temperature:0=106", "0x06030012", "CPU", nullptr, 105.0, true, "106.0 °C  (high = +105.0 °C)  ALARM"},
        {"k900b", "temperature:0=105", "0x06030012", "CPU", nullptr, 105.0, false, "105.0 °C  (high = +105.0 °C)"},
        // The BIOS's CPU temperature limit of 90 degrees moves the high limit to 120.
        {"k900b-cpu-limit-90", "temperature:0=110", "0x06030012", "CPU", nullptr, 120.0, false,
         "110.0 °C  (high = +120.0 °C)"},
        {"k900b-cpu-limit-90", "temperature:0=121", "0x06030012", "CPU", nullptr, 120.0, true,
         "121.0 °C  (high = +120.0 °C)  ALARM"},
        {"k900b", "fan:0=0", "0x06040013", "CPU Fan", 200, nullptr, true, "0 rpm  (min = 200 rpm)  ALARM"},
        {"k900b", "", "0x06040013", "CPU Fan", 200, nullptr, false, "1360 rpm  (min = 200 rpm)"},
        // A header whose speed low limit is "none" raises no alarm at 0 rpm.
        {"k900b", "fan:5=0", "0x0604005E", "AIO Pump", nullptr, nullptr, false, "0 rpm"},
        {"k900b", "rail:1=13400", "0x06020080", "+12V", 10.8, 13.2, true,
         "13.440 V  (min = +10.800 V, max = +13.200 V)  ALARM"},
        {"k900b", "rail:1=10600", "0x06020080", "+12V", 10.8, 13.2, true,
         "10.560 V  (min = +10.800 V, max = +13.200 V)  ALARM"},
        {"k900b", "rail:1=12000", "0x06020080", "+12V", 10.8, 13.2, false, "12.000 V  (min = +10.800 V, max = +13.200 V)"},
        {"k900b", "rail:3=2900", "0x06020082", "+3.3V", 2.97, 3.63, true, "2.896 V  (min = +2.970 V, max = +3.630 V)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.board << " " << c.setting);
        std::vector<std::string> args = SensorArgs(c.board, c.setting);
        args.push_back("sensors");
        const RunResult text = tool_test::Run(TUNECTL_PATH, args);
        EXPECT_EQ(text.exitCode, c.alarm ? 1 : 0) << text.out << text.err;
        const std::string line = LineOf(text.out, c.name);
        EXPECT_NE(line.find(c.shows), std::string::npos) << line;
        EXPECT_EQ(line.find("ALARM") != std::string::npos, c.alarm) << line;
        size_t alarmLines = 0;
        for (size_t at = text.out.find("ALARM"); at != std::string::npos; at = text.out.find("ALARM", at + 1)) ++alarmLines;
        EXPECT_EQ(alarmLines, c.alarm ? 1u : 0u) << text.out;

        args.insert(args.begin(), "--json");
        const RunResult json = tool_test::Run(TUNECTL_PATH, args);
        EXPECT_EQ(json.exitCode, c.alarm ? 1 : 0);
        const nlohmann::json readings = tool_test::Json(json);
        ASSERT_EQ(readings.size(), 17u);
        for (const nlohmann::json& r : readings) {
            for (const char* key : {"id", "name", "group", "value", "unit", "status", "min", "max", "alarm"})
                EXPECT_TRUE(r.contains(key)) << key;
            if (r["id"] != c.id) {
                EXPECT_EQ(r["alarm"], false) << r.dump();
                continue;
            }
            EXPECT_EQ(r["name"], c.name);
            EXPECT_EQ(r["min"], c.min);
            EXPECT_EQ(r["max"], c.max);
            EXPECT_EQ(r["alarm"], c.alarm);
        }
    }
}

// Runs tunectl with its stdout on a pseudo-terminal, NO_COLOR as given (unset when null).
RunResult RunOnTerminal(const std::vector<std::string>& args, const char* noColour) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {-1, "", "no pseudo-terminal"};
    const std::string slave = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        const int tty = open(slave.c_str(), O_RDWR);
        dup2(tty, 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        if (noColour) setenv("NO_COLOR", noColour, 1);
        else unsetenv("NO_COLOR");
        std::vector<char*> argv{const_cast<char*>(TUNECTL_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TUNECTL_PATH, argv.data());
        _exit(127);
    }
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the program has closed the terminal
        out.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

TEST(SensorAlarms, ColourOnlyOnATerminalAndNeverWithNoColor) {
    const std::vector<std::string> args = {"--sensor", "fan:0=0", "sensors"};
    struct Case {
        const char* noColour;
        bool coloured;
    };
    for (Case c : {Case{nullptr, true}, Case{"1", false}, Case{"", true}}) {
        SCOPED_TRACE(c.noColour ? std::string("NO_COLOR=") + c.noColour : "NO_COLOR unset");
        const RunResult r = RunOnTerminal(args, c.noColour);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.out.find("ALARM"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\033[1;31mALARM\033[0m") != std::string::npos, c.coloured) << r.out;
        if (!c.coloured) {
            EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
        }
    }
    // Off a terminal: no escape code whatever NO_COLOR says.
    const RunResult piped = tool_test::Run(TUNECTL_PATH, args);
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_NE(piped.out.find("ALARM"), std::string::npos);
    EXPECT_EQ(piped.out.find('\033'), std::string::npos);
}

int64_t MillisecondsOf(const std::string& iso) {
    std::tm t{};
    int ms = 0;
    std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                &t.tm_sec, &ms);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<int64_t>(timegm(&t)) * 1000 + ms;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(SensorAlarms, WatchSamplesCarryTheirTimeAndPeriod) {
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    const int64_t before = NowMs();
    const RunResult r = tool_test::Run(TUNECTL_PATH, tool_test::Words("--sensor fan:1=3000 --json sensors --watch 1 --samples 3"));
    const int64_t after = NowMs();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<int64_t> times;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json sample = nlohmann::json::parse(line);
        EXPECT_EQ(sample["sample"], times.size() + 1);
        EXPECT_EQ(sample["periodSeconds"], 1);
        EXPECT_EQ(sample["sensors"].size(), 17u);
        const std::string time = sample["time"];
        ASSERT_TRUE(std::regex_match(time, iso)) << time;
        times.push_back(MillisecondsOf(time));
        EXPECT_GE(times.back(), before - 1000);  // UTC: the test's own clock, within the run
        EXPECT_LE(times.back(), after + 1000);
    }
    ASSERT_EQ(times.size(), 3u) << r.out;
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 1000) << "a period apart";
        EXPECT_LT(times[i] - times[i - 1], 3000);
    }
    // Lines for a log tell the time too.
    const RunResult text = tool_test::Run(TUNECTL_PATH, tool_test::Words("sensors --watch 1 --samples 1"));
    EXPECT_TRUE(std::regex_search(text.out, std::regex(R"(^sample 1 at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z: CPU )")))
        << text.out;
}

}  // namespace
