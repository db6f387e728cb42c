// Runs the romflash program as a person would: exit codes, the checks of the
// capsule file, JSON output, updates with their progress, the image read
// back, and state files that survive a crash while they are saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "nlohmann/json.hpp"
#include "sim/flash/bios_image.h"
#include "tests/host/run_tool.h"

namespace {

namespace img = sim::image;
namespace fs = std::filesystem;

using tool_test::RunResult;
using tool_test::Slurp;
using tool_test::Spit;

// Each test works in a folder of its own in the build tree.
std::string WorkDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(ROMFLASH_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
    fs::create_directories(dir);
    return dir;
}

// Runs romflash; with `fileSizeLimit` the program may write no file beyond that many bytes (the
// kernel kills it with SIGXFSZ when it tries).
RunResult RunTool(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY,
                  bool keepOutput = true) {
    tool_test::RunOptions o;
    o.fileSizeLimit = fileSizeLimit;
    o.keepOutput = keepOutput;
    return tool_test::Run(ROMFLASH_PATH, args, o);
}

using tool_test::Json;

std::vector<uint8_t> ImageOfCapsule(const std::vector<uint8_t>& capsule) {
    return std::vector<uint8_t>(capsule.begin() + img::kCapsuleHeaderSize, capsule.end());
}

constexpr uint32_t kUpperHalf = 0x01000000;
constexpr uint32_t kErrCallerId = 0x80000022;
constexpr uint32_t kErrFlashVerification = 0x80001003;

// Capsules made once for the suite from the default board: 100 changed blocks, and one without "SICF".
class Romflash : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // ctest runs the tests of this suite side by side, each in a process of its own.
        dir_ = std::string(ROMFLASH_WORK_DIR) + "/capsules-" + std::to_string(getpid());
        fs::create_directories(dir_);
        ASSERT_EQ(RunTool({"make-capsule", Capsule(), "--changed-blocks", "100", "--seed", "9"}).exitCode, 0);
        ASSERT_EQ(RunTool({"make-capsule", NoSicfCapsule(), "--no-sicf"}).exitCode, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    // A test's files (images of 32 MiB) stay behind only when it failed.
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(WorkDir());
    }
    static std::string Capsule() { return dir_ + "/changed100.cap"; }
    static std::string NoSicfCapsule() { return dir_ + "/nosicf.cap"; }
    static inline std::string dir_;
};

TEST_F(Romflash, ExitCodesTellSuccessModuleFailureAndUsage) {
    const std::string dir = WorkDir();
    Spit(dir + "/not-a-state", {1, 2, 3});
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    for (const Case& c : std::vector<Case>{
             {{}, 2},
             {{"precheck", "2"}, 0},
             {{"precheck", "9"}, 1},
             {{"--caller-id", "0xFFFFFFFF", "check", Capsule()}, 1},
             {{"--board", "nowhere", "precheck", "2"}, 2},
             {{"--caller-id", "banana", "precheck", "2"}, 2},
             {{"--flags", "0x100000000", "check", Capsule()}, 2},
             {{"--fault", "gremlins", "precheck", "2"}, 2},
             {{"--fault", "power_cut:x", "precheck", "2"}, 2},
             {{"--state", dir + "/not-a-state", "precheck", "2"}, 2},
             {{"--state", dir + "/no-such-dir/board.state", "update", Capsule()}, 2},
             {{"check", dir + "/missing.cap"}, 2},
             {{"read", "--whole", dir + "/no-such-dir/image.bin"}, 2},
             {{"make-capsule", dir + "/x.cap", "--changed-blocks", "100000"}, 2},
             {{"make-capsule", dir + "/x.cap", "--bsa-length", "0x40000"}, 2},
             {{"frobnicate"}, 2},
         }) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(RunTool(c.args).exitCode, c.exitCode) << shown;
    }
}

TEST_F(Romflash, CapsuleFilesShorterThanTheirImageSizeNeverReachTheModule) {
    const std::string dir = WorkDir();
    const std::vector<uint8_t> good = Slurp(Capsule());
    ASSERT_EQ(good.size(), img::kCapsuleImageSize);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : std::vector<Case>{{"empty", {}},
                                           {"29 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 29)},
                                           {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 0x1000)},
                                           {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)}}) {
        const std::string path = dir + "/short.cap";
        Spit(path, c.bytes);
        for (const char* command : {"check", "update"}) {
            const RunResult r = RunTool({"--json", "--state", dir + "/state", command, path});
            EXPECT_EQ(r.exitCode, 2) << c.name << " " << command;
            EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
            EXPECT_NE(r.err.find("is not a whole capsule"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(std::to_string(c.bytes.size()) + " bytes"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(dir + "/state")) << "the board was touched";
        }
    }
    // A header that gives its own short size goes on to the module, which judges it.
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 0x1000);
    const uint32_t size = 0x1000;
    std::memcpy(shortHeader.data() + 24, &size, 4);
    Spit(dir + "/short-header.cap", shortHeader);
    const RunResult r = RunTool({"--json", "check", dir + "/short-header.cap"});
    EXPECT_EQ(r.exitCode, 1);
    const auto j = Json(r);
    EXPECT_EQ(j["code"], 0x80001001u);
    EXPECT_EQ(j["message"], "Failed to securely load BIOS.");
}

TEST_F(Romflash, CheckLeavesTheBlockTotalAndFollowsTheCallerIdRules) {
    struct Case {
        const char* callerId;
        std::string capsule;
        uint32_t code;
        uint32_t blockCount;
        const char* message;
    };
    const char* validated = "Image validation sucessfully completed. ";
    for (const Case& c : std::vector<Case>{{nullptr, Capsule(), 0, 4053, validated},
                                           {nullptr, NoSicfCapsule(), 0, 4049, validated},
                                           {"0x0202", Capsule(), 0, 4053, validated},
                                           {"0x01AB", Capsule(), 0, 4053, validated},
                                           {"0x0201", Capsule(), kErrCallerId, 0, ""},
                                           {"0xFFFFFFFF", Capsule(), kErrCallerId, 0, ""}}) {
        std::vector<std::string> args{"--json"};
        if (c.callerId) args.insert(args.end(), {"--caller-id", c.callerId});
        args.insert(args.end(), {"check", c.capsule});
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, c.code == 0 ? 0 : 1) << (c.callerId ? c.callerId : "default");
        const auto j = Json(r);
        // An accepted capsule comes with what the update would change; a refused one with nothing more.
        EXPECT_EQ(j.size(), c.code == 0 ? 6u : 3u) << j.dump();
        EXPECT_EQ(j["code"], c.code);
        EXPECT_EQ(j["blockCount"], c.blockCount);
        EXPECT_EQ(j["message"], c.message);
    }
}

TEST_F(Romflash, ReadWritesTheUpperHalfOfTheFlashAtItsOffsets) {
    const std::string dir = WorkDir();
    const RunResult r = RunTool({"--json", "read", "--whole", dir + "/image.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = Json(r);
    EXPECT_EQ(j["code"], 0u);
    EXPECT_EQ(j["message"], "Image read successfully completed.");
    const auto read = Slurp(dir + "/image.bin");
    ASSERT_EQ(read.size(), img::kFlashSize);
    const auto board = img::BuildBiosImage();
    EXPECT_TRUE(std::equal(read.begin() + kUpperHalf, read.end(), board.begin() + kUpperHalf));
    EXPECT_TRUE(std::all_of(read.begin(), read.begin() + kUpperHalf, [](uint8_t b) { return b == 0; }));
}

TEST_F(Romflash, FlashVerificationFailureSaysTheBoardMustNotBeRestarted) {
    const RunResult r = RunTool({"--json", "--fault", "flash_write_failure", "update", Capsule()});
    EXPECT_EQ(r.exitCode, 1);
    const auto j = Json(r);
    EXPECT_EQ(j["code"], kErrFlashVerification);
    EXPECT_EQ(j["message"], "Flash verification failed.");
    EXPECT_EQ(j["step"], "update");
    EXPECT_NE(r.err.find("may be inconsistent"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Do not restart the board before an update has completed successfully"), std::string::npos)
        << r.err;
    EXPECT_EQ(j["warning"], "The flash may be inconsistent: the update could not verify what it wrote.\n"
                            "Do not restart the board before an update has completed successfully. Run the update "
                            "again; if it then stops with 0x80000010 (the boot identity block was lost), run it "
                            "with --flags 0x8.");

    const RunResult text = RunTool({"--fault", "flash_write_failure", "update", Capsule()});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.out.find("update: Flash verification failed."), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("return code 0x80001003"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find("WARNING: The flash may be inconsistent"), std::string::npos) << text.err;
    EXPECT_EQ(text.out.find("WARNING"), std::string::npos) << "advice goes to stderr:\n" << text.out;
}

// A read-back that comes back with a bit flipped is caught by the update's verification: once, the
// block is written again and the update succeeds; on every read-back, no block verifies.
TEST_F(Romflash, FlippedReadBacksAreCaughtByTheVerification) {
    const struct {
        const char* fault;
        int exitCode;
        uint32_t code;
    } cases[] = {{"flash_read_bitflip:3:1", 0, 0}, {"flash_read_bitflip", 1, kErrFlashVerification}};
    for (const auto& c : cases) {
        const RunResult r = RunTool({"--json", "--fault", c.fault, "update", Capsule()});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.fault << ": " << r.err;
        const auto j = Json(r);
        EXPECT_EQ(j["code"], c.code) << c.fault;
        EXPECT_GE(j["faultsInjected"]["flash_read_bitflip"].get<uint64_t>(), 1u) << c.fault;
    }
}

// The record store after an update: the flash's header and records other than "SICF", then the
// capsule's "SICF" record, then 0xFF.
std::vector<uint8_t> MergedStore(const std::vector<uint8_t>& flash, const std::vector<uint8_t>& image) {
    std::vector<uint8_t> out(img::kRecordStoreSize, 0xFF);
    std::memcpy(out.data(), flash.data() + img::kRecordStoreOffset, 8);
    uint32_t to = 8;
    std::vector<uint8_t> sicf;
    for (const auto* source : {&flash, &image})
        for (uint32_t at = 8; at + 8 <= img::kRecordStoreSize;) {
            uint32_t tag, length;
            std::memcpy(&tag, source->data() + img::kRecordStoreOffset + at, 4);
            std::memcpy(&length, source->data() + img::kRecordStoreOffset + at + 4, 4);
            if (tag == 0xFFFFFFFF) break;
            const uint32_t span = 8 + ((length + 3) & ~3u);
            const auto* rec = source->data() + img::kRecordStoreOffset + at;
            if (source == &flash && tag != img::kTagSicf) {
                std::memcpy(out.data() + to, rec, span);
                to += span;
            }
            if (source == &image && tag == img::kTagSicf) sicf.assign(rec, rec + span);
            at += span;
        }
    std::memcpy(out.data() + to, sicf.data(), sicf.size());
    return out;
}

// Equal to the capsule's image in the upper half, apart from the BSA_ data carried over from the
// flash as it was and the merged record store.
void ExpectFlashHoldsTheCapsule(const std::vector<uint8_t>& after, const std::vector<uint8_t>& before,
                                const std::vector<uint8_t>& capsuleImage) {
    ASSERT_EQ(after.size(), img::kFlashSize);
    uint32_t bsa = 0, bsaLength = 0;
    for (uint32_t i = 0x01290000; i < 0x012D0000; ++i)
        if (std::memcmp(before.data() + i, "BSA_", 4) == 0) {
            bsa = i;
            std::memcpy(&bsaLength, before.data() + i + 4, 4);
            break;
        }
    ASSERT_NE(bsa, 0u);
    std::vector<uint32_t> differing;
    for (uint32_t i = kUpperHalf; i < img::kFlashSize; ++i) {
        if (i >= bsa + 8 && i < bsa + 8 + bsaLength) continue;
        if (i >= img::kRecordStoreOffset && i < img::kRecordStoreOffset + img::kRecordStoreSize) continue;
        if (after[i] != capsuleImage[i]) differing.push_back(i);
    }
    EXPECT_TRUE(differing.empty()) << differing.size() << " bytes differ, the first at 0x" << std::hex
                                   << (differing.empty() ? 0 : differing[0]);
    EXPECT_TRUE(std::equal(after.begin() + bsa + 8, after.begin() + bsa + 8 + bsaLength, before.begin() + bsa + 8))
        << "the flash's BSA_ data is kept";
    const auto merged = MergedStore(before, capsuleImage);
    EXPECT_TRUE(std::equal(merged.begin(), merged.end(), after.begin() + img::kRecordStoreOffset));
}

TEST_F(Romflash, UpdateWritesTheCapsuleAndTheStateKeepsIt) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/board.state";
    fs::remove(state);
    const auto before = img::BuildBiosImage();
    const auto capsuleImage = ImageOfCapsule(Slurp(Capsule()));

    const RunResult u = RunTool({"--state", state, "update", Capsule()});
    ASSERT_EQ(u.exitCode, 0) << u.out << u.err;
    EXPECT_NE(u.out.find("check: Image validation sucessfully completed. "), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("update: BIOS update successfully completed. "), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("] 100%  4053/4053 blocks"), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("blocks  FV_MAIN\n"), std::string::npos) << u.out;
    EXPECT_NE(u.out.find("return code 0x00000000 (success), block count 0"), std::string::npos) << u.out;

    const RunResult r = RunTool({"--state", state, "read", "--whole", dir + "/after.bin"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto after = Slurp(dir + "/after.bin");
    ASSERT_EQ(after.size(), img::kFlashSize);

    ExpectFlashHoldsTheCapsule(after, before, capsuleImage);

    // The next capsule starts from the updated flash.
    const RunResult m = RunTool({"--state", state, "make-capsule", dir + "/next.cap"});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    const auto next = ImageOfCapsule(Slurp(dir + "/next.cap"));
    EXPECT_TRUE(std::equal(next.begin() + 0x01300000, next.begin() + 0x01C00000, capsuleImage.begin() + 0x01300000));
}

TEST_F(Romflash, ABsaBlockOfAnotherLengthAndNoSicfRecordAreWrittenAsTheCapsuleHasThem) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/board.state";
    fs::remove(state);
    ASSERT_EQ(RunTool({"--state", state, "make-capsule", dir + "/other.cap", "--no-sicf", "--bsa-length", "0x80",
                       "--changed-blocks", "3", "--seed", "4"}).exitCode, 0);
    const RunResult u = RunTool({"--json", "--state", state, "update", dir + "/other.cap"});
    ASSERT_EQ(u.exitCode, 0) << u.out << u.err;
    EXPECT_EQ(Json(u)["blocksTotal"], 4049u);
    ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/after.bin"}).exitCode, 0);
    const auto after = Slurp(dir + "/after.bin");
    const auto image = ImageOfCapsule(Slurp(dir + "/other.cap"));
    const auto before = img::BuildBiosImage();
    ASSERT_EQ(after.size(), img::kFlashSize);
    // No carry-over between blocks of different lengths: everything the module writes is the capsule's.
    const uint32_t store = img::kRecordStoreOffset, storeEnd = store + img::kRecordStoreSize;
    EXPECT_TRUE(std::equal(after.begin() + kUpperHalf, after.begin() + store, image.begin() + kUpperHalf));
    EXPECT_TRUE(std::equal(after.begin() + storeEnd, after.end(), image.begin() + storeEnd));
    uint32_t length;
    const uint32_t bsa = img::FindArea("FV_US_MAIN")->offset + img::ImageOptions{}.bsaOffset;
    ASSERT_EQ(std::memcmp(after.data() + bsa, "BSA_", 4), 0);
    std::memcpy(&length, after.data() + bsa + 4, 4);
    EXPECT_EQ(length, 0x80u);
    // Without "SICF" in the capsule the flash keeps its own record store.
    EXPECT_TRUE(std::equal(after.begin() + store, after.begin() + storeEnd, before.begin() + store));
}

TEST_F(Romflash, CallerIdAndFlagsReachBothCallsOfAnUpdate) {
    struct Case {
        std::vector<std::string> options;
        uint32_t minWrites, maxWrites;
        uint32_t maxErases;
    };
    for (const Case& c : std::vector<Case>{
             {{}, 100, 200, 300},                        // full: the initial NVRAM erase, every changed block
             {{"--flags", "0x100"}, 1, 4, 4},            // partial: the record store alone
             {{"--caller-id", "0x0200"}, 0, 0, 0}}) {    // verified, then nothing written
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"update", Capsule()});
        const RunResult r = RunTool(args);
        const std::string shown = c.options.empty() ? "defaults" : c.options[0] + " " + c.options[1];
        EXPECT_EQ(r.exitCode, 0) << shown << r.err;
        const auto j = Json(r);
        EXPECT_EQ(j["code"], 0u) << shown;
        EXPECT_EQ(j["blocksTotal"], c.options.empty() || c.options[0] == "--caller-id" ? 4053u : 4u) << shown;
        const uint32_t writes = j["writeRequests"], erases = j["eraseRequests"];
        EXPECT_GE(writes, c.minWrites) << shown;
        EXPECT_LE(writes, c.maxWrites) << shown;
        EXPECT_LE(erases, c.maxErases) << shown;
    }
}

TEST_F(Romflash, AfterAPowerCutTheStateHoldsTheBrokenFlashAndTheNextUpdateMendsIt) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/board.state";
    fs::remove(state);
    const auto before = img::BuildBiosImage();
    const auto capsuleImage = ImageOfCapsule(Slurp(Capsule()));

    // The power goes after 200 flash requests, in the middle of FV_MAIN.
    const RunResult cut = RunTool({"--json", "--state", state, "--fault", "power_cut:200", "update", Capsule()});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_EQ(Json(cut)["code"], kErrFlashVerification);
    EXPECT_NE(cut.err.find("Do not restart the board"), std::string::npos) << cut.err;
    ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/cut.bin"}).exitCode, 0);
    const auto broken = Slurp(dir + "/cut.bin");
    ASSERT_EQ(broken.size(), img::kFlashSize);
    EXPECT_NE(std::memcmp(broken.data() + 0x01290000 + 40, "_FVH", 4), 0) << "FV_US_MAIN is left without its signature";

    const RunResult mend = RunTool({"--json", "--state", state, "update", Capsule()});
    ASSERT_EQ(mend.exitCode, 0) << mend.out << mend.err;
    ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/mended.bin"}).exitCode, 0);
    ExpectFlashHoldsTheCapsule(Slurp(dir + "/mended.bin"), before, capsuleImage);
}

// The temporary files a save leaves beside the state file when it is killed (of the state, or of the
// copy of the board's records that an update keeps beside it before it flashes).
std::vector<fs::path> TemporaryStateFiles(const std::string& state) {
    std::vector<fs::path> found;
    const std::string name = fs::path(state).filename().string();
    for (const auto& e : fs::directory_iterator(fs::path(state).parent_path()))
        for (const std::string& prefix : {name + ".tmp", name + ".backup.tmp"})
            if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    return found;
}

TEST_F(Romflash, StateFileStaysWholeWhenTheProgramDiesWhileSavingIt) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/board.state";
    fs::remove(state);
    for (const auto& t : TemporaryStateFiles(state)) fs::remove(t);
    ASSERT_EQ(RunTool({"--state", state, "precheck", "2"}).exitCode, 0);
    const auto saved = Slurp(state);
    ASSERT_GT(saved.size(), img::kFlashSize);

    for (rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{saved.size() / 2}, rlim_t{saved.size() - 1}}) {
        const RunResult r = RunTool({"--json", "--state", state, "update", Capsule()}, limit, false);
        EXPECT_EQ(r.exitCode, -SIGXFSZ) << "killed while writing, after " << limit << " bytes";
        EXPECT_EQ(Slurp(state), saved) << "after " << limit << " bytes";
        const auto temps = TemporaryStateFiles(state);
        ASSERT_EQ(temps.size(), 1u) << "after " << limit << " bytes";
        EXPECT_EQ(fs::file_size(temps[0]), limit);
        fs::remove(temps[0]);
    }
    // The old file still loads, and the next save replaces it.
    const RunResult r = RunTool({"--json", "--state", state, "update", Capsule()});
    EXPECT_LE(r.exitCode, 1) << r.err;
    EXPECT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/image.bin"}).exitCode, 0);
    EXPECT_TRUE(TemporaryStateFiles(state).empty());
}

}  // namespace

namespace {

std::map<std::string, std::vector<uint8_t>> Folder(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = Slurp(e.path().string());
    return files;
}

std::vector<uint8_t> StoreOf(const std::vector<uint8_t>& image) {
    return std::vector<uint8_t>(image.begin() + img::kRecordStoreOffset,
                                image.begin() + img::kRecordStoreOffset + img::kRecordStoreSize);
}

}  // namespace

// A fault while the record store is written (power cut, an erase or a write that fails on all 21
// tries) leaves it without its header and records; the next plain update puts back the records that
// romflash kept beside the state before the cut one, and the flash ends as after a clean update.
TEST_F(Romflash, TheBoardsRecordsComeBackAfterAnUpdateCutWhileTheStoreWasWritten) {
    const std::string dir = WorkDir();
    const std::string fresh = dir + "/fresh.state", state = dir + "/board.state", capsule = dir + "/c.cap";
    fs::remove(state);
    fs::remove(state + ".backup");
    ASSERT_EQ(RunTool({"--state", fresh, "make-capsule", capsule, "--changed-blocks", "20"}).exitCode, 0);
    fs::copy_file(fresh, state, fs::copy_options::overwrite_existing);
    ASSERT_EQ(RunTool({"--state", state, "update", capsule}).exitCode, 0);
    ASSERT_TRUE(fs::exists(state + ".backup")) << "kept beside the state";
    ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/clean.bin"}).exitCode, 0);
    const auto clean = Slurp(dir + "/clean.bin");
    const auto before = img::BuildBiosImage();
    ASSERT_EQ(std::memcmp(clean.data() + img::kRecordStoreOffset, before.data() + img::kRecordStoreOffset, 8), 0);

    for (const char* fault : {"power_cut:154:1", "flash_write_failure:28:21", "flash_erase_failure:124:21"}) {
        SCOPED_TRACE(fault);
        fs::copy_file(fresh, state, fs::copy_options::overwrite_existing);
        fs::remove(state + ".backup");
        const RunResult cut = RunTool({"--state", state, "--fault", fault, "update", capsule});
        EXPECT_EQ(cut.exitCode, 1) << cut.out << cut.err;
        ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/cut.bin"}).exitCode, 0);
        const auto left = StoreOf(Slurp(dir + "/cut.bin"));
        EXPECT_NE(left, StoreOf(clean)) << "the cut left the store damaged";

        const RunResult next = RunTool({"--state", state, "update", capsule});
        ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
        EXPECT_NE(next.err.find("the record store is damaged and lost the 2 board records kept in " + state +
                                ".backup"),
                  std::string::npos)
            << next.err;
        EXPECT_NE(next.err.find("are back in the record store"), std::string::npos) << next.err;
        ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/after.bin"}).exitCode, 0);
        const auto after = Slurp(dir + "/after.bin");
        EXPECT_TRUE(after == clean) << "the flash as a clean update leaves it";
    }

    // A capsule whose store cannot carry them (it has no "SICF" record) leaves them in the copy, which
    // that update does not replace; the next capsule that can puts them back.
    const std::string noSicf = dir + "/nosicf.cap";
    ASSERT_EQ(RunTool({"--state", fresh, "make-capsule", noSicf, "--no-sicf"}).exitCode, 0);
    fs::copy_file(fresh, state, fs::copy_options::overwrite_existing);
    fs::remove(state + ".backup");
    ASSERT_EQ(RunTool({"--state", state, "--fault", "power_cut:154:1", "update", capsule}).exitCode, 1);
    // An update that keeps its copy elsewhere leaves a sound store without the board's records.
    ASSERT_EQ(RunTool({"--state", state, "update", capsule, "--backup", dir + "/elsewhere"}).exitCode, 0);
    const RunResult without = RunTool({"--state", state, "update", noSicf});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    EXPECT_NE(without.err.find("this capsule's store cannot carry them"), std::string::npos) << without.err;
    const RunResult with = RunTool({"--state", state, "update", capsule});
    EXPECT_EQ(with.exitCode, 0) << with.err;
    EXPECT_NE(with.err.find("are back in the record store"), std::string::npos) << with.err;
    ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/after.bin"}).exitCode, 0);
    EXPECT_TRUE(Slurp(dir + "/after.bin") == clean);

    // Without the kept copy the records are gone: the update says so, and the module writes the
    // image's header with what was whole, saying that too.
    fs::copy_file(fresh, state, fs::copy_options::overwrite_existing);
    fs::remove(state + ".backup");
    ASSERT_EQ(RunTool({"--state", state, "--fault", "power_cut:154:1", "update", capsule}).exitCode, 1);
    fs::remove(state + ".backup");
    const RunResult bare = RunTool({"--json", "--state", state, "update", capsule});
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    EXPECT_EQ(Json(bare)["message"], "BIOS update successfully completed. The record store had no valid header: the "
                                     "image's header was written with the board's whole records.");
    EXPECT_NE(bare.err.find("no copy of it was kept"), std::string::npos) << bare.err;
    ASSERT_EQ(RunTool({"--state", state, "read", "--whole", dir + "/bare.bin"}).exitCode, 0);
    const auto bareStore = StoreOf(Slurp(dir + "/bare.bin"));
    EXPECT_EQ(std::memcmp(bareStore.data(), clean.data() + img::kRecordStoreOffset, 8), 0) << "a store's header again";
    EXPECT_NE(bareStore, StoreOf(clean)) << "BOOT and OEMD are lost";
}

// --backup puts the copy elsewhere; naming a file the command reads is refused before any work.
TEST_F(Romflash, TheCopyGoesWhereBackupSaysAndNeverOverAFileTheCommandReads) {
    const std::string dir = WorkDir();
    const std::string state = dir + "/board.state", kept = dir + "/kept.bin";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(RunTool({"--state", state, "update", Capsule(), "--backup", kept}).exitCode, 0);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(state + ".backup"));

    fs::create_symlink("board.state", dir + "/link.state");
    const auto files = Folder(dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--state", state, "update", Capsule(), "--backup", state},
          {"--state", state, "update", Capsule(), "--backup", dir + "/link.state"},
          {"--state", state, "update", Capsule(), "--backup", dir + "/../" + fs::path(dir).filename().string() + "/board.state"},
          {"--state", state, "update", Capsule(), "--backup", Capsule()},
          {"--state", state, "update", Capsule(), "--backup", ""}}) {
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2) << args.back() << ": " << r.out << r.err;
        EXPECT_TRUE(Folder(dir) == files) << args.back() << ": nothing changed";
    }

    // A copy that is not one (cut short, or another file) is said to be unusable and replaced.
    Spit(kept, std::vector<uint8_t>(100, 0x41));
    const RunResult r = RunTool({"--state", state, "update", Capsule(), "--backup", kept});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("the copy in " + kept + " cannot be used"), std::string::npos) << r.err;
    EXPECT_GT(fs::file_size(kept), 0x4000u);
}
