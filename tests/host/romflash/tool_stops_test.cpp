// Tools asked to stop (SIGINT, SIGTERM, SIGHUP), a reader that goes away,
// and what a killed run leaves: a watch ends with status 0, any other
// command without saving the board state, and the next run that takes the
// state's lock removes the temporary files of runs that no longer exist.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/folder_snapshot.h"
#include "tests/host/run_tool.h"
#include "tests/host/romflash/tool_suite.h"
#include "tests/host/state_sections.h"

namespace {

namespace fs = std::filesystem;
using tool_test::Child;
using tool_test::InFolder;
using tool_test::RunResult;
using tool_test::Slurp;
using tool_test::Snapshot;
using tool_test::Spit;
using tool_test::WorkDir;

// Waits up to 20 s for `ready`; false when it never came.
bool WaitFor(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The program has its handler for `signal` in place (it has started; the plug-in or the module is
// not loaded yet).
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// A process id that no process has now (one that ran and was collected).
pid_t GonePid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

class ToolStops : public tool_test::ToolSuite<100> {};

enum class When {
    AtStart,            // its handler is in place
    OnceTheLockIsHeld,  // it has taken the state's lock
    OnceItPrinted,      // its first output is out: a watch's first sample, an update's check
    WhileItWaits,       // for the state's lock, which the test holds
};

struct Stop {
    const char* what;
    const char* program;
    std::vector<std::string> args;  // "@" stands for the folder
    int signal;
    When when;
    int exitCode;
    const char* says;  // on stderr
};

void RunStops(const std::vector<Stop>& rows, const std::string& goodState) {
    for (const Stop& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = WorkDir();
        fs::copy_file(goodState, dir + "/s");
        const int lock = row.when == When::WhileItWaits ? open((dir + "/s.lock").c_str(), O_RDWR | O_CREAT, 0600) : -1;
        if (lock >= 0) {
            EXPECT_EQ(flock(lock, LOCK_EX), 0);
        }
        auto before = Snapshot(dir);
        const auto start = std::chrono::steady_clock::now();
        Child child(row.program, InFolder(row.args, dir));
        bool ready = false;
        if (row.when == When::AtStart) ready = WaitFor([&] { return Catches(child.Pid(), row.signal); });
        if (row.when == When::OnceTheLockIsHeld) ready = WaitFor([&] { return fs::exists(dir + "/s.lock"); });
        if (row.when == When::OnceItPrinted) ready = WaitFor([&] { return !Slurp(child.OutPath()).empty(); });
        if (row.when == When::WhileItWaits) {
            ready = WaitFor([&] { return Catches(child.Pid(), row.signal); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_TRUE(ready);
        kill(child.Pid(), row.signal);
        const RunResult r = child.Wait();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "it ended when asked";
        if (lock >= 0) close(lock);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.out << r.err;
        EXPECT_NE(r.err.find(InFolder({row.says}, dir)[0]), std::string::npos) << r.err;
        auto after = Snapshot(dir);
        // An update that reached its flash run has kept the copy of the board's records beside the state
        // first: a copy of the board the state still holds.
        if (std::find(row.args.begin(), row.args.end(), "update") != row.args.end()) after.erase("s.backup");
        // A watch ends as after its last sample: the state is saved with the registers the plug-in's
        // reads left in the devices, and the settings the board keeps as they were.
        if (row.exitCode == 0) {
            EXPECT_EQ(tool_test::KeptSections(dir + "/s"), tool_test::KeptSections(goodState));
            EXPECT_EQ(tool_test::StateSections(Slurp(dir + "/s")).size(), tool_test::StateSections(Slurp(goodState)).size());
            after.erase("s");
            before.erase("s");
        }
        EXPECT_EQ(after, before) << "the state is as it was and nothing is left beside it";
        fs::remove_all(dir);
    }
}

TEST_F(ToolStops, AStopSignalEndsARunWithTheStateAsItWas) {
    std::vector<Stop> rows = {
        {"SIGTERM during an update", ROMFLASH_PATH, {"--state", "@/s", "update", Capsule()}, SIGTERM,
         When::OnceTheLockIsHeld, 128 + SIGTERM, "romflash: stopped by SIGTERM; @/s holds the board as it was before this command"},
        {"SIGHUP during an update", ROMFLASH_PATH, {"--state", "@/s", "update", Capsule()}, SIGHUP,
         When::OnceTheLockIsHeld, 128 + SIGHUP, "stopped by SIGHUP"},
        // Once the check is out the flash run is under way: what it wrote is not saved.
        {"SIGTERM during the flash run", ROMFLASH_PATH, {"--state", "@/s", "update", Capsule()}, SIGTERM,
         When::OnceItPrinted, 128 + SIGTERM, "@/s holds the board as it was before this command: the flash this "
                                             "update wrote is not in it"},
        {"SIGINT while waiting for the lock", ROMFLASH_PATH, {"--state", "@/s", "--lock-wait", "60", "update", Capsule()},
         SIGINT, When::WhileItWaits, 128 + SIGINT, "romflash: stopped by SIGINT; @/s holds the board"},
        {"SIGINT as an update starts", ROMFLASH_PATH, {"--state", "@/s", "update", Capsule()}, SIGINT, When::AtStart,
         128 + SIGINT, "stopped by SIGINT"},
        {"SIGTERM as a check starts", ROMFLASH_PATH, {"--state", "@/s", "check", Capsule()}, SIGTERM, When::AtStart,
         128 + SIGTERM, "stopped by SIGTERM"},
#if defined(TUNECTL_PATH)
        // A watch ends at any of the three as it ends at Ctrl+C, also before its first sample (a fan on
        // the CPU's second header, so that no reading stands past its limits).
        {"SIGINT after a sample", TUNECTL_PATH, {"--state", "@/s", "--sensor", "fan:1=3000", "sensors", "--watch", "1"}, SIGINT,
         When::OnceItPrinted, 0, ""},
        {"SIGTERM after a sample", TUNECTL_PATH, {"--state", "@/s", "--sensor", "fan:1=3000", "sensors", "--watch", "1"}, SIGTERM,
         When::OnceItPrinted, 0, ""},
        {"SIGHUP after a sample", TUNECTL_PATH, {"--state", "@/s", "--sensor", "fan:1=3000", "sensors", "--watch", "1"}, SIGHUP,
         When::OnceItPrinted, 0, ""},
        {"SIGINT as a watch starts", TUNECTL_PATH, {"--state", "@/s", "sensors", "--watch", "1"}, SIGINT, When::AtStart,
         0, ""},
        {"SIGTERM as a watch starts", TUNECTL_PATH, {"--state", "@/s", "--json", "sensors", "--watch", "1"}, SIGTERM,
         When::AtStart, 0, ""},
        {"SIGHUP as a watch starts", TUNECTL_PATH, {"--state", "@/s", "sensors", "--watch", "1"}, SIGHUP, When::AtStart,
         0, ""},
        // A set would change the stored setting; stopped, before or after it, it is not saved.
        {"SIGTERM as a set starts", TUNECTL_PATH, {"--state", "@/s", "set", "0x00060001", "1"}, SIGTERM, When::AtStart,
         128 + SIGTERM, "tunectl: stopped by SIGTERM; @/s holds the board as it was before this command"},
        {"SIGTERM while waiting for the lock", TUNECTL_PATH,
         {"--state", "@/s", "--lock-wait", "60", "set", "0x00060001", "1"}, SIGTERM, When::WhileItWaits, 128 + SIGTERM,
         "tunectl: stopped by SIGTERM; @/s holds the board"},
        {"SIGHUP as a get starts", TUNECTL_PATH, {"--state", "@/s", "get", "0x00060001"}, SIGHUP, When::AtStart,
         128 + SIGHUP, "stopped by SIGHUP"},
#endif
    };
    RunStops(rows, GoodState());
}

#if defined(TUNECTL_PATH)
TEST_F(ToolStops, AClosedPipeEndsAWatchCleanly) {
    const std::string dir = WorkDir();
    fs::copy_file(GoodState(), dir + "/s");
    auto before = Snapshot(dir);
    // timeout: a watch that never notices the closed pipe ends after a minute (status 124).
    const RunResult r = tool_test::Run("/bin/bash",
                                       {"-c", std::string("timeout 60 \"$0\" --state \"$1\" --sensor fan:1=3000 sensors --watch 1 | head -1; "
                                                          "exit ${PIPESTATUS[0]}"),
                                        TUNECTL_PATH, dir + "/s"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("sample 1 at "), 0u) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Saved as after any watch: the registers the reads left, the kept settings as they were.
    EXPECT_EQ(tool_test::KeptSections(dir + "/s"), tool_test::KeptSections(GoodState()));
    auto after = Snapshot(dir);
    after.erase("s");
    before.erase("s");
    EXPECT_EQ(after, before);
}
#endif

TEST_F(ToolStops, AnImageForAReaderThatWentAwayIsNotClaimedSaved) {
    const std::string dir = WorkDir();
    fs::copy_file(GoodState(), dir + "/s");
    const auto before = Snapshot(dir);
    const RunResult r = tool_test::Run(
        "/bin/bash", {"-c", "\"$0\" --state \"$1\" read - | head -c 16 >/dev/null; exit ${PIPESTATUS[0]}", ROMFLASH_PATH,
                      dir + "/s"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("the image was read but could not be saved: cannot write to standard output: Broken pipe"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("successfully"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(dir), before);
}

// Temporary files of the state whose process is gone are removed by the next run that takes the
// state's lock; those of a live process, of another file, of another form or not regular stay.
TEST_F(ToolStops, TheNextRunRemovesWhatAKilledRunLeft) {
    struct Tool {
        const char* program;
        std::vector<std::string> args;
        bool loadsPlugin = false;
    };
    std::vector<Tool> tools = {{ROMFLASH_PATH, {"--state", "@/s", "precheck", "2"}}};
#if defined(TUNECTL_PATH)
    tools.push_back({TUNECTL_PATH, {"--state", "@/s", "get", "0x00060001"}, true});
#endif
    const std::string gone = std::to_string(GonePid()), live = std::to_string(getpid());
    const std::vector<std::string> removed = {"s.tmp-" + gone + "-12", "s.tmp-" + gone + "-999999"};
    const std::vector<std::string> kept = {"s.tmp-" + live + "-12", "s.tmp-" + gone + "-x", "s.tmp-" + gone,
                                           "s.tmp-" + gone + "-", "other.tmp-" + gone + "-12", "s.tmp", "xs.tmp-" + gone + "-1"};
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.program);
        const std::string dir = WorkDir();
        fs::copy_file(GoodState(), dir + "/s");
        for (const auto& name : kept) Spit(dir + "/" + name, {7});
        fs::create_directory(dir + "/s.tmp-" + gone + "-13");  // not a file
        fs::create_symlink("s", dir + "/s.tmp-" + gone + "-14");
        auto expected = Snapshot(dir);
        for (const auto& name : removed) Spit(dir + "/" + name, std::vector<uint8_t>(4096, 1));
        const RunResult r = tool_test::Run(tool.program, InFolder(tool.args, dir));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (const auto& name : removed)
            EXPECT_NE(r.err.find("removed " + dir + "/" + name + ", left by a program that no longer runs"),
                      std::string::npos)
                << r.err;
        // The plug-in's load leaves its reads in the devices' registers: the state keeps them, and the
        // settings the board keeps stay as they were.
        auto after = Snapshot(dir);
        if (tool.loadsPlugin) {
            EXPECT_EQ(tool_test::KeptSections(dir + "/s"), tool_test::KeptSections(GoodState()));
            after.erase("s");
            expected.erase("s");
        }
        EXPECT_EQ(after, expected);
        fs::remove_all(dir);
    }

    // A real one: an update killed while it saves (its file size limit is reached, SIGXFSZ).
    const std::string dir = WorkDir();
    fs::copy_file(GoodState(), dir + "/s");
    const auto before = Snapshot(dir);
    tool_test::RunOptions killed;
    killed.fileSizeLimit = 1 << 20;
    const RunResult u = tool_test::Run(ROMFLASH_PATH, {"--state", dir + "/s", "update", Capsule()}, killed);
    ASSERT_EQ(u.exitCode, -SIGXFSZ) << u.err;
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir)) leftovers += e.path().filename().string().rfind("s.tmp-", 0) == 0;
    EXPECT_EQ(leftovers, 1) << "the killed run left its temporary file";
    const RunResult next = tool_test::Run(ROMFLASH_PATH, {"--state", dir + "/s", "precheck", "2"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.err.find("left by a program that no longer runs"), std::string::npos) << next.err;
    auto after = Snapshot(dir);
    EXPECT_EQ(after.erase("s.backup"), 1u) << "the update kept the board's records before its flash run";
    EXPECT_EQ(after, before) << "the lock file the killed run left goes with the next run's lock";
}

}  // namespace
