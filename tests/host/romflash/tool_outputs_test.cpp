// The files the tools write (romflash read and make-capsule, tunectl save)
// and the state they keep: an output never replaces the state, a device, a
// FIFO or a link; a state under two names is refused; an empty option value
// is a usage error; and success is told only once the output is written.
// Each row runs the real program on a folder and compares everything in the
// folder before and after.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "sim/flash/bios_image.h"
#include "tests/host/folder_snapshot.h"
#include "tests/host/run_tool.h"
#include "tests/host/romflash/tool_suite.h"

namespace {

namespace fs = std::filesystem;
using tool_test::InFolder;
using tool_test::RunResult;
using tool_test::Slurp;
using tool_test::Snapshot;
using tool_test::Spit;
using tool_test::WorkDir;

// Picks the program a row runs; ToolPath turns the value into the path of the binary.
enum class Tool { Romflash, Tunectl };

// The paths are macros set by the build. Where TUNECTL_PATH is not defined the answer for Tunectl
// is null, so a caller must test the pointer before it runs the program. The tests here leave out
// the tunectl part in that case and still run the romflash part.
const char* ToolPath(Tool tool) {
#if defined(TUNECTL_PATH)
    if (tool == Tool::Tunectl) return TUNECTL_PATH;
#else
    if (tool == Tool::Tunectl) return nullptr;  // tunectl is built 32-bit only
#endif
    return ROMFLASH_PATH;
}

// The lambdas in the tests call GoodState() without capturing this, so it has to stay callable
// without a fixture object.
class ToolOutputs : public tool_test::ToolSuite<20> {};

using Prepare = std::function<void(const std::string& dir)>;

// A folder made of several parts.
Prepare All(std::vector<Prepare> parts) {
    // The list is captured by value because the returned function runs long after All has
    // returned. The parts run in the order given, each on the same folder, so a part that needs a
    // file must come after the part that makes it.
    return [parts](const std::string& d) {
        for (const auto& p : parts) p(d);
    };
}
// The target is stored in the link as written, without the folder in front. A relative one
// resolves beside the link: Link("link", "s") in folder d leads to d/s. An absolute one such as
// /dev/null leaves the folder. The target need not exist, which is how the dangling links are
// made.
Prepare Link(const std::string& name, const std::string& target) {
    return [=](const std::string& d) { fs::create_symlink(target, d + "/" + name); };
}
Prepare Fifo(const std::string& name) {
    // A failed ASSERT returns from this lambda only. The row is marked as failed, but RunRows
    // still goes on to run the program on the folder as it is.
    return [=](const std::string& d) { ASSERT_EQ(mkfifo((d + "/" + name).c_str(), 0644), 0); };
}
Prepare Folder(const std::string& name) {
    return [=](const std::string& d) { fs::create_directory(d + "/" + name); };
}
// A node of the system's null device of our own (root only).
Prepare NullDevice(const std::string& name) {
    // Major 1, minor 3 is the null device on Linux. Making a node takes root, so a row that uses
    // this must set needsRoot, or it fails for a normal user instead of being left out.
    return [=](const std::string& d) {
        ASSERT_EQ(mknod((d + "/" + name).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "needs root";
    };
}

// One run of a tool that must be refused. The two flags at the end have defaults and are filled by
// position, so a row that sets needsRoot has to spell out oneLine first, as in "false, true".
struct Row {
    const char* what;
    Tool tool;
    Prepare prepare;
    std::vector<std::string> args;  // "@" stands for the folder
    int exitCode;
    // Looked for anywhere in stderr, so a row may give just the telling part of the message, such
    // as "is a FIFO".
    const char* says;  // on stderr
    bool oneLine = false;     // the whole answer is that one line on stderr, nothing on stdout
    bool needsRoot = false;  // makes a device node
};

// Runs each row in a folder of its own: prepare, snapshot, run, compare, remove. The checks are
// EXPECTs, so a row that fails still has its folder removed and the rows after it still run.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const char* program = ToolPath(row.tool);
        // A row that cannot run here is passed over without a word in the test result. This comes
        // before WorkDir, so no folder is made for it.
        if (program == nullptr || (row.needsRoot && geteuid() != 0)) continue;
        const std::string dir = WorkDir();
        row.prepare(dir);
        // Taken after prepare, so the links, FIFOs and files of the row belong to the expected
        // picture.
        const auto before = Snapshot(dir);
        tool_test::RunOptions o;
        o.timeoutSeconds = 120;  // a value taken as "not given" may start an endless watch
        const RunResult r = tool_test::Run(program, InFolder(row.args, dir), o);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.out << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        if (row.oneLine) {
            // Counts line ends, so a usage text printed after the message would fail the row.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        // Catches an output made in spite of the refusal as well as a changed state. In the rows
        // with a state not made yet, the file "new" must still be missing afterwards.
        EXPECT_EQ(Snapshot(dir), before) << "the folder changed";
        fs::remove_all(dir);
    }
}

// The names call for different ways of comparing. A second hard link has a path of its own and can
// be matched only by file identity. A state not made yet has no identity to compare, so "@/new"
// and "@/./new" can be matched only by resolving the paths. With a link as the state and "new" as
// the output, the link has to be followed even though its target does not exist.
TEST_F(ToolOutputs, AnOutputThatIsTheStateUnderAnyNameIsRefusedBeforeAnyWork) {
    const auto state = [](const std::string& d) { fs::copy_file(GoodState(), d + "/s"); };
    const Prepare linked = All({state, Link("link", "s")});
    // The state is copied first, since a hard link can be made only to a file that exists.
    const Prepare hard = [state](const std::string& d) {
        state(d);
        fs::create_hard_link(d + "/s", d + "/hard");
    };
    const char* kIsState = "is the board state file";
    const Tool R = Tool::Romflash, T = Tool::Tunectl;
    RunRows({
        {"read over the state", R, state, {"--state", "@/s", "read", "@/s"}, 2, kIsState},
        {"read over ./state", R, state, {"--state", "@/s", "read", "@/./s"}, 2, kIsState},
        {"read over sub/../state", R, All({state, Folder("sub")}), {"--state", "@/s", "read", "@/sub/../s"}, 2, kIsState},
        {"read over a link to the state", R, linked, {"--state", "@/s", "read", "@/link"}, 2, kIsState},
        {"read over the state given as a link", R, linked, {"--state", "@/link", "read", "@/s"}, 2, kIsState},
        {"read over another name of the state", R, hard, {"--state", "@/s", "read", "@/hard"}, 2, kIsState},
        {"read over a state not made yet", R, [](const std::string&) {}, {"--state", "@/new", "read", "@/new"}, 2,
         kIsState},
        {"read over ./state not made yet", R, [](const std::string&) {}, {"--state", "@/new", "read", "@/./new"}, 2,
         kIsState},
        {"make-capsule over sub/../state not made yet", R, Folder("sub"),
         {"--state", "@/new", "make-capsule", "@/sub/../new"}, 2, kIsState},
        {"save over a state not made yet, given as a link", T, Link("link", "new"), {"--state", "@/link", "save", "@/new"},
         2, kIsState},
        {"read over the state's lock", R, state, {"--state", "@/s", "read", "@/s.lock"}, 2,
         "is the lock file of the board state"},
        {"make-capsule over the state", R, state, {"--state", "@/s", "make-capsule", "@/s"}, 2, kIsState},
        {"make-capsule over a link to the state", R, linked, {"--state", "@/s", "make-capsule", "@/link"}, 2, kIsState},
        {"save over the state", T, state, {"--state", "@/s", "save", "@/s"}, 2, kIsState},
        {"save over ./state given as a link", T, linked, {"--state", "@/link", "save", "@/./s"}, 2, kIsState},
        {"save over a link to the state", T, linked, {"--state", "@/s", "save", "@/link"}, 2, kIsState},
    });
}

// The kind of file has to be found out before it is opened: a plain open of a FIFO for writing
// waits for a reader, and the run would then last until its timeout. The rows with a link to
// /dev/null check the device case without root, while those with a node of its own need root.
TEST_F(ToolOutputs, AnOutputIsNeverWrittenOverADeviceAFifoAFolderOrALinkToOne) {
    const Tool R = Tool::Romflash, T = Tool::Tunectl;
    RunRows({
        {"read over a FIFO", R, Fifo("out"), {"read", "@/out"}, 2, "out is a FIFO, not a file to write"},
        {"read over a folder", R, Folder("out"), {"read", "@/out"}, 2, "out is a directory, not a file to write"},
        {"read over a device node", R, NullDevice("nul"), {"read", "@/nul"}, 2, "nul is a character device", false,
         true},
        {"read over a link to a device", R, Link("out", "/dev/null"), {"read", "@/out"}, 2,
         "out is a link to /dev/null, which is a character device, not a file to write"},
        {"read over a link to a FIFO", R, All({Fifo("f"), Link("out", "f")}), {"read", "@/out"}, 2,
         "which is a FIFO"},
        {"read over a link to a folder", R, All({Folder("d"), Link("out", "d")}), {"read", "@/out"}, 2,
         "which is a directory"},
        {"read over a dangling link", R, Link("out", "nowhere"), {"read", "@/out"}, 2,
         "nowhere, which does not exist"},
        {"make-capsule over a FIFO", R, Fifo("out"), {"make-capsule", "@/out"}, 2, "is a FIFO"},
        {"make-capsule over a dangling link", R, Link("out", "nowhere"), {"make-capsule", "@/out"}, 2,
         "which does not exist"},
        {"save over a FIFO", T, Fifo("out"), {"save", "@/out"}, 2, "is a FIFO"},
        {"save over a device node", T, NullDevice("nul"), {"save", "@/nul"}, 2, "is a character device", false, true},
        {"save over a link to a device", T, Link("out", "/dev/null"), {"save", "@/out"}, 2, "is a character device"},
        {"save over a dangling link", T, Link("out", "nowhere"), {"save", "@/out"}, 2, "which does not exist"},
        {"save over a folder", T, Folder("out"), {"save", "@/out"}, 2, "is a directory"},
    });
}

TEST_F(ToolOutputs, AStateWithMoreThanOneNameIsRefused) {
    // Two names would take two locks, and a save renames over one of them only.
    const Prepare hard = [](const std::string& d) {
        fs::copy_file(GoodState(), d + "/s");
        fs::create_hard_link(d + "/s", d + "/hard");
    };
    // The number is the link count of the file: "s" and "hard" make 2.
    const char* kNames = "has 2 names (hard links)";
    // The refusal has to come whichever of the two names is given, and for check as well as for
    // the commands that change something.
    RunRows({
        {"update on a state with a second name", Tool::Romflash, hard, {"--state", "@/s", "update", Capsule()}, 2, kNames},
        {"check on the second name", Tool::Romflash, hard, {"--state", "@/hard", "check", Capsule()}, 2, kNames},
        {"set on the second name", Tool::Tunectl, hard, {"--state", "@/hard", "set", "0x00060001", "1"}, 2, kNames},
    });
}

// Each row asks for oneLine: the message alone on stderr and nothing on stdout. The state lies in
// the folder in each row, also where the arguments do not name it, so the snapshot shows that it
// was left alone.
TEST_F(ToolOutputs, AnEmptyOptionValueIsAUsageError) {
    const auto state = [](const std::string& d) { fs::copy_file(GoodState(), d + "/s"); };
    const Tool R = Tool::Romflash, T = Tool::Tunectl;
    const std::string cap = Capsule();
    RunRows({
        {"romflash --state \"\"", R, state, {"--state", "", "update", cap}, 2, "--state was given an empty value", true},
        {"--bsa-length \"\"", R, state, {"--state", "@/s", "make-capsule", "@/m.cap", "--bsa-length", ""}, 2,
         "--bsa-length was given an empty value", true},
        {"--changed-blocks \"\"", R, state, {"make-capsule", "@/m.cap", "--changed-blocks", ""}, 2, "--changed-blocks", true},
        {"--seed \"\"", R, state, {"make-capsule", "@/m.cap", "--seed", ""}, 2, "--seed", true},
        {"--caller-id \"\"", R, state, {"--state", "@/s", "--caller-id", "", "update", cap}, 2, "--caller-id", true},
        {"--flags \"\"", R, state, {"--state", "@/s", "--flags", "", "update", cap}, 2, "--flags", true},
        {"romflash --lock-wait \"\"", R, state, {"--state", "@/s", "--lock-wait", "", "update", cap}, 2, "--lock-wait",
         true},
        {"romflash --fault \"\"", R, state, {"--state", "@/s", "--fault", "", "update", cap}, 2, "--fault", true},
        {"romflash --board \"\"", R, state, {"--state", "@/s", "--board", "", "update", cap}, 2, "--board", true},
        {"an empty image file name", R, state, {"--state", "@/s", "read", ""}, 2, "FILE was given an empty value", true},
        {"an empty capsule name", R, state, {"--state", "@/s", "update", ""}, 2, "CAPSULE was given an empty value", true},
        {"an empty pre-check type", R, state, {"--state", "@/s", "precheck", ""}, 2, "TYPE", true},
        {"tunectl --state \"\"", T, state, {"--state", "", "set", "0x00060001", "1"}, 2, "--state was given an empty value",
         true},
        {"--watch \"\"", T, state, {"--state", "@/s", "sensors", "--watch", ""}, 2, "--watch was given an empty value", true},
        {"--samples \"\"", T, state, {"--state", "@/s", "sensors", "--watch", "1", "--samples", ""}, 2,
         "--samples was given an empty value", true},
        {"--sensor \"\"", T, state, {"--state", "@/s", "--sensor", "", "sensors"}, 2, "--sensor", true},
        {"tunectl --lock-wait \"\"", T, state, {"--state", "@/s", "--lock-wait", "", "list"}, 2, "--lock-wait", true},
        {"an empty item id", T, state, {"--state", "@/s", "set", "", "1"}, 2, "ID was given an empty value", true},
        {"an empty value", T, state, {"--state", "@/s", "set", "0x00060001", ""}, 2, "VALUE was given an empty value", true},
        {"an empty profile name to save", T, state, {"--state", "@/s", "save", ""}, 2, "FILE was given an empty value",
         true},
        {"an empty profile name to apply", T, state, {"--state", "@/s", "apply", ""}, 2, "FILE", true},
    });
}

// A write that does not fit (the process's file size limit, as a full disk) after a successful
// module call: the module's success is not told, the reason is, and nothing is left behind.
TEST_F(ToolOutputs, AnOutputThatCannotBeSavedIsNoSuccess) {
    // Unlike Row, this has no prepare and no exit code: each case starts from a good state and
    // must end with 2.
    struct Full {
        const char* what;
        Tool tool;
        std::vector<std::string> args;
        // In bytes, for the largest file the program may write. 1 << 20 is 1,048,576, while the
        // image that read saves has 0x01000000, or 16,777,216, so the write fails partway.
        rlim_t limit;
        // May hold "@" like the arguments, since the message names the full path.
        const char* says;
    };
    // The limit counts for regular files, not for pipes, so the row for standard output relies on
    // Run sending stdout to a file.
    const std::vector<Full> rows = {
        {"read", Tool::Romflash, {"read", "@/image.bin"}, 1 << 20,
         "the image was read but could not be saved: cannot write @/image.bin: File too large"},
        {"read --json", Tool::Romflash, {"--json", "read", "@/image.bin"}, 1 << 20,
         "the image was read but could not be saved: cannot write @/image.bin: File too large"},
        {"read to standard output", Tool::Romflash, {"read", "-"}, 1 << 20,
         "the image was read but could not be saved: cannot write to standard output: File too large"},
        {"make-capsule", Tool::Romflash, {"make-capsule", "@/m.cap"}, 1 << 20, "cannot write @/m.cap: File too large"},
        {"save", Tool::Tunectl, {"save", "@/p.json"}, 1024, "cannot write @/p.json: File too large"},
    };
    for (const Full& row : rows) {
        SCOPED_TRACE(row.what);
        const char* program = ToolPath(row.tool);
        if (program == nullptr) continue;
        const std::string dir = WorkDir();
        fs::copy_file(GoodState(), dir + "/s");
        const auto before = Snapshot(dir);
        tool_test::RunOptions full;
        full.fileSizeLimit = row.limit;
        // Going over the limit normally kills a process with SIGXFSZ. With the signal out of the
        // way the write fails with EFBIG instead, which is the "File too large" the rows look for.
        full.killAtLimit = false;
        // The state option goes in front of the row's own arguments, and so before the command:
        // --state @/s --json read @/image.bin.
        std::vector<std::string> args = {"--state", "@/s"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = tool_test::Run(program, InFolder(args, dir), full);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        // InFolder works on a list, so the text goes in as a list of one and comes out as its
        // first element.
        EXPECT_NE(r.err.find(InFolder({row.says}, dir)[0]), std::string::npos) << r.err;
        // Pieces of what the tools print on success. The space in "saved " matters: the expected
        // error has "could not be saved:" with a colon, which must not count as a claim. Both
        // streams are searched, because with "-" the messages go to stderr.
        for (const char* claim : {"successfully", "\"code\"", "wrote ", "saved "}) {
            EXPECT_EQ(r.out.find(claim), std::string::npos) << "claims " << claim << ":\n" << r.out;
            EXPECT_EQ(r.err.find(claim), std::string::npos) << "claims " << claim << ":\n" << r.err;
        }
        // Neither a partly written output nor a temporary file may remain, and the state must be
        // as it was.
        EXPECT_EQ(Snapshot(dir), before);
        fs::remove_all(dir);
    }
}

// Writes through a link to a regular file replace the target and keep the link and the target's
// mode; "-" is standard output, with what the tool says on stderr.
TEST_F(ToolOutputs, AnOutputGoesThroughALinkToAFileOrToStandardOutput) {
    const std::string dir = WorkDir();
    fs::create_directory(dir + "/real");
    for (const char* name : {"image.bin", "capsule.cap", "profile.json"}) {
        // Three bytes of old content, so that a later size above 3 shows that the target was
        // replaced.
        Spit(dir + "/real/" + name, {1, 2, 3});
        // Mode 0640, which a newly made file would not get under the common umask of 022 (that
        // gives 0644). A replacement that does not take over the target's mode is therefore
        // noticed.
        fs::permissions(dir + "/real/" + name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_symlink(std::string("real/") + name, dir + "/" + name);
    }
    // Runs a tool that must succeed and returns what it printed. Where tunectl is not built the
    // result is an empty success, so a caller must not read output from it without asking ToolPath
    // first.
    const auto wrote = [&](Tool tool, std::vector<std::string> args) {
        const char* program = ToolPath(tool);
        if (program == nullptr) return RunResult{0, "", ""};
        const RunResult r = tool_test::Run(program, InFolder(args, dir));
        EXPECT_EQ(r.exitCode, 0) << args[0] << r.err;
        return r;
    };
    wrote(Tool::Romflash, {"read", "@/image.bin"});
    // The same option is used again below with "-", so that the two capsules can be compared byte
    // for byte.
    wrote(Tool::Romflash, {"make-capsule", "@/capsule.cap", "--changed-blocks", "3"});
    wrote(Tool::Tunectl, {"save", "@/profile.json"});
    for (const char* name : {"image.bin", "capsule.cap", "profile.json"}) {
        SCOPED_TRACE(name);
        // Without tunectl nobody has written this file; it still has its three bytes and would
        // fail the size check.
        if (std::string(name) == "profile.json" && ToolPath(Tool::Tunectl) == nullptr) continue;
        // Compares the text stored in the link, so a link replaced by a file, or made anew with an
        // absolute target, fails.
        EXPECT_EQ(fs::read_symlink(dir + "/" + name), fs::path("real") / name) << "the link stays";
        EXPECT_GT(Slurp(dir + "/real/" + name).size(), 3u) << "the target holds the output";
        EXPECT_EQ(fs::status(dir + "/real/" + name).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // Counts 3 with or without tunectl, since the old profile.json was put there above. A
    // temporary file left next to a target would make it more.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/real"), fs::directory_iterator{}), 3) << "nothing left beside";
    constexpr size_t kUpperHalf = 0x01000000;  // what read saves
    EXPECT_EQ(Slurp(dir + "/image.bin").size(), kUpperHalf);

    // The same bytes on stdout as in the files.
    const RunResult image = wrote(Tool::Romflash, {"read", "-"});
    EXPECT_TRUE(std::vector<uint8_t>(image.out.begin(), image.out.end()) == Slurp(dir + "/image.bin"));
    // With "-" stdout carries the image bytes alone, so the success message has to be on stderr.
    EXPECT_NE(image.err.find("read: Image read successfully completed."), std::string::npos) << image.err;
    const RunResult imageJson = wrote(Tool::Romflash, {"--json", "read", "-"});
    // The exact size shows that no JSON got mixed into the image on stdout.
    EXPECT_EQ(imageJson.out.size(), kUpperHalf);
    // parse throws on anything besides one JSON value, so stderr must hold nothing else. The size
    // reported there is that of the flash, not the number of bytes saved.
    EXPECT_EQ(nlohmann::json::parse(imageJson.err)["size"], sim::image::kFlashSize) << imageJson.err;
    const RunResult capsule = wrote(Tool::Romflash, {"make-capsule", "-", "--changed-blocks", "3"});
    const auto capsuleFile = Slurp(dir + "/capsule.cap");
    EXPECT_EQ(std::vector<uint8_t>(capsule.out.begin(), capsule.out.end()), capsuleFile);
    EXPECT_NE(capsule.err.find("wrote standard output ("), std::string::npos) << capsule.err;
    // The guard is needed: an empty result from wrote would make the JSON parse below throw.
    if (ToolPath(Tool::Tunectl) != nullptr) {
        const RunResult profile = wrote(Tool::Tunectl, {"save", "-"});
        const auto profileFile = Slurp(dir + "/profile.json");
        EXPECT_EQ(profile.out, std::string(profileFile.begin(), profileFile.end()));
        EXPECT_GT(nlohmann::json::parse(profile.out)["items"].size(), 50u);
        EXPECT_NE(profile.err.find("items to standard output"), std::string::npos) << profile.err;
    }
    fs::remove_all(dir);
}

}  // namespace
