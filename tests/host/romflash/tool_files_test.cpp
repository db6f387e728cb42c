// The tools and the files a person gives them: nothing lost, nothing
// overwritten. Each case runs the real program on a folder of files and
// compares every file in it, byte for byte, before and after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "nlohmann/json.hpp"
#include "sim/flash/bios_image.h"
#include "sim/control.h"
#include "sim/core/state_file.h"
#include "tests/host/folder_snapshot.h"
#include "tests/host/run_tool.h"

namespace {

namespace fs = std::filesystem;
namespace img = sim::image;
using tool_test::RunResult;
using tool_test::Slurp;
using tool_test::Spit;

constexpr uint32_t kErrIdentityBlock = 0x80000010;
constexpr uint32_t kErrFlashVerification = 0x80001003;

std::string WorkDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(ROMFLASH_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::all);  // the cases run as another user too
    return dir;
}

RunResult Romflash(const std::vector<std::string>& args, const tool_test::RunOptions& o = {}) {
    return tool_test::Run(ROMFLASH_PATH, args, o);
}

using tool_test::Json;

using tool_test::InFolder;
using tool_test::Snapshot;

// A state file rewritten section by section, with the checksum made right again, so that only the
// section checks can refuse it.
std::vector<uint8_t> Reencoded(const std::vector<uint8_t>& state,
                               const std::function<void(std::vector<sim::StateSection>&)>& edit) {
    std::vector<sim::StateSection> sections;
    uint32_t count;
    std::memcpy(&count, state.data() + 8, 4);
    for (size_t i = 0, pos = 12; i < count; ++i) {
        uint32_t n, length;
        std::memcpy(&n, state.data() + pos, 4);
        std::memcpy(&length, state.data() + pos + 4 + n, 4);
        sections.push_back({std::string_view(reinterpret_cast<const char*>(state.data() + pos + 4), n),
                            std::span<const uint8_t>(state.data() + pos + 8 + n, length)});
        pos += 8 + n + length;
    }
    edit(sections);
    return sim::EncodeState(sections);
}

class ToolFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::string(ROMFLASH_WORK_DIR) + "/files-" + std::to_string(getpid());
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::all);
        ASSERT_EQ(Romflash({"make-capsule", Capsule(), "--changed-blocks", "100", "--seed", "9"}).exitCode, 0);
        ASSERT_EQ(Romflash({"--state", GoodState(), "precheck", "2"}).exitCode, 0);
        fs::permissions(Capsule(), fs::perms::all);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(WorkDir());
    }
    static std::string Capsule() { return dir_ + "/changed100.cap"; }
    static std::string GoodState() { return dir_ + "/good.state"; }
    static inline std::string dir_;
};

// Each finding: a folder made ready, the command, and what must come of it. Unless `changes`
// names a file, every file in the folder is the same afterwards, and no file is added or left.
struct Case {
    const char* what;
    std::function<void(const std::string& dir)> prepare;
    std::vector<std::string> args;  // "@" stands for the folder
    int exitCode;
    const char* says;  // on stderr
    bool asNobody = false;
    bool tunectl = false;
};

// A kind of the fault layer that no device asks for yet, or nothing when every kind is modelled.
std::string UncheckedFaultKind() {
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (!SimFaultKindChecked(k)) return SimFaultName(k);
    return "";
}

TEST_F(ToolFiles, NothingIsLostOrOverwrittenWhenAFileIsWrongOrUnusable) {
    const auto good = Slurp(GoodState());
    const auto copyGood = [&](const std::string& name, fs::perms perms) {
        return [&good, name, perms](const std::string& dir) {
            Spit(dir + "/" + name, good);
            fs::permissions(dir + "/" + name, perms);
        };
    };
    const auto stateWith = [&](std::function<void(std::vector<uint8_t>&)> edit) {
        return [&good, edit](const std::string& dir) {
            auto bytes = good;
            edit(bytes);
            Spit(dir + "/s", bytes);
        };
    };
    const auto sections = [&](std::function<void(std::vector<sim::StateSection>&)> edit) {
        return [&good, edit](const std::string& dir) { Spit(dir + "/s", Reencoded(good, edit)); };
    };
    const std::vector<Case> cases = {
        {"unreadable state", copyGood("s", fs::perms::owner_write | fs::perms::others_write),
         {"--state", "@/s", "precheck", "2"}, 2, "Permission denied", true},
        {"a directory as state", [](const std::string& d) { fs::create_directory(d + "/s"); },
         {"--state", "@/s", "precheck", "2"}, 2, "is not a regular file"},
        {"read-only state", copyGood("s", fs::perms::owner_read | fs::perms::group_read),
         {"--state", "@/s", "update", Capsule()}, 2, "is read-only"},
        {"state cut by 8 bytes", stateWith([](auto& b) { b.resize(b.size() - 8); }),
         {"--state", "@/s", "precheck", "2"}, 2, "damaged or cut short"},
        {"state cut at a section boundary", stateWith([](auto& b) { b.resize(12 + 8 + 4 + 128); }),
         {"--state", "@/s", "precheck", "2"}, 2, "damaged or cut short"},
        {"a flash byte flipped", stateWith([](auto& b) { b[0x1000] ^= 0x10; }),
         {"--state", "@/s", "precheck", "2"}, 2, "damaged or cut short"},
        {"empty state", [](const std::string& d) { Spit(d + "/s", {}); },
         {"--state", "@/s", "precheck", "2"}, 2, "the file is empty"},
        {"a state of the first format", stateWith([](auto& b) { b[7] = '1'; }),
         {"--state", "@/s", "precheck", "2"}, 2, "earlier state format (VELDSIM1"},
        {"a state of the CRC-32 format", stateWith([](auto& b) { b[7] = '2'; }),
         {"--state", "@/s", "precheck", "2"}, 2, "earlier state format (VELDSIM2"},
        {"a state of the format without live sections", stateWith([](auto& b) { b[7] = '3'; }),
         {"--state", "@/s", "precheck", "2"}, 2, "earlier state format (VELDSIM3"},
        {"a section renamed", sections([](auto& s) { s[0].name = "cmoz"; }),
         {"--state", "@/s", "precheck", "2"}, 2, "section \"cmoz\" is not one this board keeps"},
        {"a section missing", sections([](auto& s) { s.erase(s.begin()); }),
         {"--state", "@/s", "precheck", "2"}, 2, "section \"cmos\" is missing"},
        {"a section extra", sections([](auto& s) { s.push_back(s[0]); }),
         {"--state", "@/s", "precheck", "2"}, 2, "section \"cmos\" appears twice"},
        {"a section of the wrong size", sections([](auto& s) { s[0].data = s[0].data.first(3); }),
         {"--state", "@/s", "precheck", "2"}, 2, "does not fit this board"},
        {"variables cut inside a record", sections([](auto& s) { s[2].data = s[2].data.first(s[2].data.size() - 1); }),
         {"--state", "@/s", "precheck", "2"}, 2, "the uefi-variables section"},
        {"a directory as capsule", [](const std::string& d) { fs::create_directory(d + "/c"); },
         {"--state", "@/s", "check", "@/c"}, 2, "is a directory"},
        {"a FIFO as capsule", [](const std::string& d) { mkfifo((d + "/c").c_str(), 0600); },
         {"--state", "@/s", "check", "@/c"}, 2, "is a FIFO"},
        {"a device as capsule", [](const std::string&) {}, {"check", "/dev/zero"}, 2, "is a character device"},
        {"a missing capsule", [](const std::string&) {}, {"check", "@/none.cap"}, 2, "No such file or directory"},
        {"validate-only bit on update", copyGood("s", fs::perms::owner_all),
         {"--state", "@/s", "--flags", "0x80000000", "update", Capsule()}, 2, "validate-only bit"},
        {"a lock wait that is no number", copyGood("s", fs::perms::owner_all),
         {"--state", "@/s", "--lock-wait", "soon", "precheck", "2"}, 2, "not a number of seconds"},
        {"a link planted at the old temporary name of read",
         [](const std::string& d) {
             Spit(d + "/victim", {1, 2, 3});
             fs::create_symlink(d + "/victim", d + "/image.bin.tmp");
         },
         {"read", "@/image.bin"}, 0, ""},
        {"the user's own STATE.tmp", [&good](const std::string& d) {
             Spit(d + "/s", good);
             Spit(d + "/s.tmp", {9, 9});
         },
         {"--state", "@/s", "--caller-id", "0x0201", "check", Capsule()}, 1, ""},
    };
    std::vector<Case> all = cases;
    if (const std::string kind = UncheckedFaultKind(); !kind.empty())
        all.push_back({"a fault kind no device asks for", copyGood("s", fs::perms::owner_all),
                       {"--state", "@/s", "--fault", kind, "update", Capsule()}, 2, "is not modelled yet"});
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        const std::string dir = WorkDir();
        c.prepare(dir);
        const auto before = Snapshot(dir);
        tool_test::RunOptions o;
        o.asNobody = c.asNobody;
        const RunResult r = Romflash(InFolder(c.args, dir), o);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        auto after = Snapshot(dir);
        after.erase("image.bin");  // what read writes; everything else stays as it was
        EXPECT_EQ(after, before);
        fs::remove_all(dir);
    }
}

// A command that changes nothing the state holds leaves the file itself alone (the same file, not a
// copy renamed over it); one that changes the flash replaces it, and a missing state is made.
TEST_F(ToolFiles, TheStateIsReplacedOnlyWhenTheBoardChanged) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/s";
    Spit(state, Slurp(GoodState()));
    const auto inode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    };
    const auto original = inode(state);
    const std::vector<std::vector<std::string>> unchanging = {
        {"check", Capsule()}, {"read", dir + "/image.bin"}, {"precheck", "2"}, {"make-capsule", dir + "/m.cap"}};
    for (const auto& command : unchanging) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> args = {"--state", state};
        args.insert(args.end(), command.begin(), command.end());
        const RunResult r = Romflash(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(inode(state), original) << "the state was written again";
        EXPECT_EQ(Slurp(state), Slurp(GoodState()));
    }
    const RunResult u = Romflash({"--state", state, "update", Capsule()});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    EXPECT_NE(inode(state), original);
    const auto updated = Slurp(state);
    EXPECT_NE(updated, Slurp(GoodState())) << "the update is kept";
    // The board as loaded from the updated file is what the next save would write: it stays too.
    const auto afterUpdate = inode(state);
    ASSERT_EQ(Romflash({"--state", state, "check", Capsule()}).exitCode, 0);
    EXPECT_EQ(inode(state), afterUpdate);

    const std::string fresh = dir + "/fresh.state";
    ASSERT_EQ(Romflash({"--state", fresh, "check", Capsule()}).exitCode, 0);
    EXPECT_EQ(Slurp(fresh).size(), updated.size()) << "a missing state is made even when nothing changed";
}

TEST_F(ToolFiles, AStateReachedThroughALinkIsWrittenWhereTheLinkPoints) {
    const std::string dir = WorkDir();
    fs::create_directory(dir + "/real");
    Spit(dir + "/real/board.state", Slurp(GoodState()));
    fs::permissions(dir + "/real/board.state", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/board.state", dir + "/link.state");
    const RunResult u = Romflash({"--json", "--state", dir + "/link.state", "update", Capsule()});
    ASSERT_EQ(u.exitCode, 0) << u.err;
    EXPECT_TRUE(fs::is_symlink(dir + "/link.state"));
    EXPECT_NE(Slurp(dir + "/real/board.state"), Slurp(GoodState())) << "the target holds the update";
    EXPECT_EQ(fs::status(dir + "/real/board.state").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "the state keeps its mode";
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(dir + "/real")) beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"board.state", "board.state.backup"}))
        << "nothing left beside it but the copy of the board's records, kept beside the state's target";
}

TEST_F(ToolFiles, AFullDiskLeavesTheOldStateAndSaysSo) {
    const std::string dir = WorkDir();
    Spit(dir + "/s", Slurp(GoodState()));
    const auto before = Snapshot(dir);
    tool_test::RunOptions full;
    full.fileSizeLimit = 1 << 20;
    full.killAtLimit = false;  // a write that does not fit fails, as on a full disk
    const RunResult r = Romflash({"--state", dir + "/s", "update", Capsule()}, full);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("BIOS update successfully completed."), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cannot save the board state"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("still holds the board as it was before this command: the flash this update wrote is not in it"),
              std::string::npos)
        << r.err;
    // The copy of the board's records, kept before the flash run, is of the board the state still holds.
    const auto afterUpdate = Snapshot(dir);
    auto withoutCopy = afterUpdate;
    EXPECT_EQ(withoutCopy.erase("s.backup"), 1u);
    EXPECT_TRUE(withoutCopy == before) << "no temporary file is left";

    tool_test::RunOptions fullRead = full;
    const RunResult read = Romflash({"read", dir + "/image.bin"}, fullRead);
    EXPECT_EQ(read.exitCode, 2);
    EXPECT_NE(read.err.find("the image was read but could not be saved: cannot write " + dir + "/image.bin: File too large"),
              std::string::npos)
        << read.err;
    EXPECT_EQ(read.out.find("read: "), std::string::npos) << "no success before the file is written:\n" << read.out;
    EXPECT_TRUE(Snapshot(dir) == afterUpdate);
}

// A write fault on the last block of FV_BB, which holds the boot identity block, leaves a flash that
// the board checks cannot read; an update that skips them writes it again.
TEST_F(ToolFiles, ABoardThatLostItsIdentityBlockIsRecoveredWithTheSkipFlag) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/board.state";
    // For this capsule the 14th write request is FV_BB's last block: 21 failed passes lose it.
    const RunResult broken = Romflash({"--json", "--state", state, "--fault", "flash_write_failure:13:21", "update", Capsule()});
    ASSERT_EQ(broken.exitCode, 1) << broken.err;
    EXPECT_EQ(Json(broken)["code"], kErrFlashVerification);
    EXPECT_EQ(Json(broken)["faultsInjected"]["flash_write_failure"], 21);

    for (const char* command : {"check", "update"}) {
        const RunResult r = Romflash({"--state", state, command, Capsule()});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_NE(r.out.find("return code 0x80000010"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(": the boot identity block was not found"), std::string::npos)
            << "an empty message is shown as the code's meaning:\n" << r.out;
        EXPECT_NE(r.err.find("An update with --skip-board-check (--flags 0x8, UPD_SKIP_BOARD_CHECK) skips them"),
                  std::string::npos)
            << r.err;
    }
    const RunResult read = Romflash({"--json", "--state", state, "read", dir + "/image.bin"});
    EXPECT_EQ(Json(read)["code"], kErrIdentityBlock) << "the image read keeps its identity check";

    const RunResult mend = Romflash({"--json", "--state", state, "--flags", "0x8", "update", Capsule()});
    ASSERT_EQ(mend.exitCode, 0) << mend.out << mend.err;
    EXPECT_EQ(Json(mend)["written"], true);
    const RunResult checked = Romflash({"--json", "--state", state, "check", Capsule()});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    ASSERT_EQ(Romflash({"--state", state, "read", "--whole", dir + "/image.bin"}).exitCode, 0);
    const auto flash = Slurp(dir + "/image.bin");
    const auto capsule = Slurp(Capsule());
    const uint32_t lastBbBlock = img::kFlashSize - 0x1000;
    ASSERT_EQ(flash.size(), img::kFlashSize);
    EXPECT_TRUE(std::equal(flash.begin() + lastBbBlock, flash.end(),
                           capsule.begin() + img::kCapsuleHeaderSize + lastBbBlock));
}

TEST_F(ToolFiles, UpdatesThatWriteNothingSaySo) {
    const RunResult json = Romflash({"--json", "--caller-id", "0x0200", "update", Capsule()});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(Json(json)["written"], false);
    EXPECT_EQ(Json(json)["writeRequests"], 0);
    const RunResult text = Romflash({"--caller-id", "0x0200", "update", Capsule()});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("nothing was written: the module verified the capsule"), std::string::npos) << text.out;
    const RunResult full = Romflash({"--json", "update", Capsule()});
    EXPECT_EQ(Json(full)["written"], true);
}

TEST_F(ToolFiles, MappingFaultsFireAndAreCounted) {
    struct Row {
        std::vector<std::string> args;
        uint32_t code;
    };
    for (const Row& row : std::vector<Row>{{{"--fault", "map_failure", "check", Capsule()}, kErrIdentityBlock},
                                           {{"--fault", "map_failure", "--flags", "0x8", "check", Capsule()}, 0x80000020},
                                           {{"--fault", "map_failure:1:1", "check", Capsule()}, 0x80000020}}) {
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = Romflash(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const auto j = Json(r);
        EXPECT_EQ(j["code"], row.code) << row.args[1];
        EXPECT_GE(j["faultsInjected"]["map_failure"], 1) << row.args[1];
    }
}

TEST_F(ToolFiles, ACallerIdWithALeadingZeroIsDecimal) {
    // 0256 is 256 = 0x0100, a caller id the check accepts; read as octal it would be 174 and refused.
    const RunResult r = Romflash({"--json", "--caller-id", "0256", "check", Capsule()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const char* text : {"0x", "1e3", " 5", "+5", "-1", "0x100000000", "08x"})
        EXPECT_EQ(Romflash({"--caller-id", text, "precheck", "2"}).exitCode, 2) << text;
}

// A lock file of the test's own, held as the tools hold theirs.
class HeldLock {
public:
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT, 0600)) {
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    }
    ~HeldLock() { close(fd_); }

private:
    int fd_;
};

TEST_F(ToolFiles, ASecondProgramOnTheSameStateWaitsThenRefuses) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/s";
    Spit(state, Slurp(GoodState()));
    {
        HeldLock lock(state + ".lock");
        const auto before = Snapshot(dir);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = Romflash({"--state", state, "--lock-wait", "1", "update", Capsule()});
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "it waited";
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("the board state is in use by another program"), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(dir), before);
    }
    // An update and a check started while it runs: the check waits, and the update's flash stays.
    tool_test::Child update(ROMFLASH_PATH, {"--json", "--state", state, "update", Capsule()});
    for (int i = 0; i < 5000 && !fs::exists(state + ".lock"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const RunResult check = Romflash({"--json", "--state", state, "--lock-wait", "60", "check", Capsule()});
    const RunResult updated = update.Wait();
    ASSERT_EQ(updated.exitCode, 0) << updated.err;
    EXPECT_EQ(check.exitCode, 0) << check.err;
    ASSERT_EQ(Romflash({"--state", state, "read", "--whole", dir + "/image.bin"}).exitCode, 0);
    const auto flash = Slurp(dir + "/image.bin");
    const auto capsule = Slurp(Capsule());
    const uint32_t fvMain = img::FindArea("FV_MAIN")->offset;
    EXPECT_TRUE(std::equal(flash.begin() + fvMain, flash.begin() + fvMain + 0x100000,
                           capsule.begin() + img::kCapsuleHeaderSize + fvMain))
        << "the check saved its board after the update's, not over it";
    EXPECT_FALSE(fs::exists(state + ".lock")) << "the lock file goes with the lock";
}

#if defined(TUNECTL_PATH)
TEST_F(ToolFiles, TunectlKeepsTheSameRules) {
    const auto good = Slurp(GoodState());
    struct Row {
        const char* what;
        std::function<void(const std::string&)> prepare;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
        bool asNobody;
    };
    const std::vector<Row> rows = {
        {"unreadable state on get",
         [&good](const std::string& d) {
             Spit(d + "/s", good);
             fs::permissions(d + "/s", fs::perms::owner_write | fs::perms::others_write);
         },
         {"--state", "@/s", "get", "0x00060001"}, 2, "Permission denied", true},
        {"damaged state", [&good](const std::string& d) { Spit(d + "/s", std::vector<uint8_t>(good.begin(), good.end() - 8)); },
         {"--state", "@/s", "list"}, 2, "damaged or cut short", false},
        {"no subcommand", [](const std::string&) {}, {}, 2, "a command is needed: list, boards, get", false},
        {"an unknown option", [](const std::string&) {}, {"--frobnicate", "list"}, 2, "frobnicate", false},
        {"an extra argument", [](const std::string&) {}, {"get", "1", "2"}, 2, "unexpected argument \"2\"", false},
        {"an id in octal form is decimal", [](const std::string&) {}, {"get", "0393217"}, 0, "", false},
        {"a value that is no number", [](const std::string&) {}, {"set", "0x00060001", "1x"}, 2, "not a 32-bit value", false},
    };
    std::vector<Row> all = rows;
    if (const std::string kind = UncheckedFaultKind(); !kind.empty())
        all.push_back({"a fault kind no device asks for", [](const std::string&) {}, {"--fault", kind, "list"}, 2,
                       "is not modelled yet", false});
    for (const Row& row : all) {
        SCOPED_TRACE(row.what);
        const std::string dir = WorkDir();
        row.prepare(dir);
        const auto before = Snapshot(dir);
        tool_test::RunOptions o;
        o.asNobody = row.asNobody;
        const RunResult r = tool_test::Run(TUNECTL_PATH, InFolder(row.args, dir), o);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.out << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(dir), before);
        fs::remove_all(dir);
    }
}
#endif

}  // namespace
