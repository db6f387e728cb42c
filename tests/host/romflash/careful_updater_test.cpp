// romflash as a careful updater, run as a person runs it: what info names,
// what check says an update would change, an update that finds nothing to
// write, verify, the two sizes of read, the advice after each cause of a
// boot identity block the module could not read, and the named flags.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sim/flash/bios_image.h"
#include "tests/host/romflash/tool_suite.h"

namespace {

namespace img = sim::image;
namespace fs = std::filesystem;
using tool_test::Json;
using tool_test::RunResult;
using tool_test::Slurp;
using tool_test::Spit;

constexpr uint32_t kUpperHalf = 0x01000000;
constexpr uint32_t kStoreOffset = 0x01064000;
constexpr uint32_t kIdentityBlock = 0x01FFF020;  // where the board's image has its boot identity block

RunResult Romflash(const std::vector<std::string>& args) { return tool_test::Run(ROMFLASH_PATH, args); }

// The suite's capsule: 100 blocks of the board's image changed (seed 1) and a new "SICF" record.
class CarefulUpdater : public tool_test::ToolSuite<100> {
protected:
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(tool_test::WorkDir());
    }
    // A state of the board after an update with the suite's capsule.
    static std::string UpdatedState(const std::string& dir) {
        const std::string state = dir + "/updated.state";
        EXPECT_EQ(Romflash({"--state", state, "update", Capsule()}).exitCode, 0);
        return state;
    }
};

// The region of the upper half that holds `offset`.
std::string RegionOf(uint32_t offset) {
    for (const img::FlashArea& a : img::kFlashMap)
        if (offset >= a.offset && offset - a.offset < a.size) return a.name;
    return "";
}

TEST_F(CarefulUpdater, CheckCountsTheBlocksTheCapsuleChangesRegionByRegion) {
    const std::string dir = tool_test::WorkDir();
    // make-capsule names the blocks it changed; the record store's new "SICF" record changes one more.
    const RunResult made = Romflash({"--json", "make-capsule", dir + "/c.cap", "--changed-blocks", "40", "--seed", "7"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::map<std::string, uint32_t> expected{{"FV_BACKUP", 1}};
    const auto madeJson = Json(made);
    for (const auto& offset : madeJson["changedBlocks"]) ++expected[RegionOf(offset.get<uint32_t>())];

    const RunResult r = Romflash({"--json", "check", dir + "/c.cap"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = Json(r);
    EXPECT_EQ(j["alreadyHeld"], false);
    EXPECT_EQ(j["changes"]["blocksDiffering"], 41);
    ASSERT_EQ(j["changes"]["regions"].size(), 14u) << "every region of the upper half";
    for (const auto& region : j["changes"]["regions"]) {
        const std::string name = region["name"];
        EXPECT_EQ(region["blocksDiffering"], expected.count(name) ? expected[name] : 0) << name;
    }
    const std::map<std::string, std::string> updates{
        {"NVRAM", "written"}, {"FV_BACKUP", "record store merged"}, {"FV_EVENT_LOG", "kept"}, {"IGD", "kept"},
        {"FV_MAIN", "written"}, {"FV_BB", "written"}};
    for (const auto& region : j["changes"]["regions"]) {
        if (updates.count(region["name"])) {
            EXPECT_EQ(region["update"], updates.at(region["name"])) << region.dump();
        }
    }
    EXPECT_EQ(j["releases"]["capsule"]["release"], "9050");
    EXPECT_EQ(j["releases"]["board"]["date"], "10/11/2024");
    EXPECT_EQ(j["releases"]["capsuleIs"], "the same");

    // A partial update would write only the record store of all these.
    const auto partial = Json(Romflash({"--json", "--partial", "check", dir + "/c.cap"}));
    EXPECT_EQ(partial["changes"]["blocksDiffering"], 1) << partial.dump();

    const RunResult text = Romflash({"check", dir + "/c.cap"});
    EXPECT_NE(text.out.find("an update would change 41 of the 4096 blocks of 4 KiB in the upper half:"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("BIOS release: the capsule's 9050 of 10/11/2024, the board's 9050 of 10/11/2024: the "
                            "same release"),
              std::string::npos)
        << text.out;
}

TEST_F(CarefulUpdater, AnUpdateWithTheImageTheFlashHoldsWritesNothing) {
    const std::string dir = tool_test::WorkDir();
    const std::string state = UpdatedState(dir);
    ASSERT_EQ(Romflash({"--state", state, "read", "--whole", dir + "/before.bin"}).exitCode, 0);
    const RunResult again = Romflash({"--json", "--state", state, "update", Capsule()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const auto j = Json(again);
    EXPECT_EQ(j["alreadyHeld"], true);
    EXPECT_EQ(j["written"], false);
    EXPECT_EQ(j["boardFlashRequests"]["erases"], 0) << j.dump();
    EXPECT_EQ(j["boardFlashRequests"]["writes"], 0) << j.dump();
    ASSERT_EQ(Romflash({"--state", state, "read", "--whole", dir + "/after.bin"}).exitCode, 0);
    EXPECT_TRUE(Slurp(dir + "/before.bin") == Slurp(dir + "/after.bin"));

    const RunResult text = Romflash({"--state", state, "update", Capsule()});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("update: the flash already holds this image; nothing was written"), std::string::npos)
        << text.out;
    const auto check = Json(Romflash({"--json", "--state", state, "check", Capsule()}));
    EXPECT_EQ(check["alreadyHeld"], true);
    EXPECT_EQ(check["changes"]["blocksDiffering"], 0);

    // --force writes all the same: the module erases the NVRAM regions and writes the last block of each range.
    const auto forced = Json(Romflash({"--json", "--state", state, "update", "--force", Capsule()}));
    EXPECT_EQ(forced["written"], true);
    EXPECT_GT(forced["boardFlashRequests"]["erases"], 0) << forced.dump();
    EXPECT_GT(forced["boardFlashRequests"]["writes"], 0) << forced.dump();
}

TEST_F(CarefulUpdater, VerifyAgreesOnlyWhenTheFlashHoldsTheImageAsTheUpdateLeftIt) {
    const std::string dir = tool_test::WorkDir();
    const std::string updated = UpdatedState(dir);
    ASSERT_EQ(Romflash({"make-capsule", dir + "/other.cap", "--changed-blocks", "5", "--seed", "3"}).exitCode, 0);
    const std::string broken = dir + "/broken.state";
    ASSERT_EQ(Romflash({"--state", broken, "--fault", "flash_write_failure:20:21", "update", Capsule()}).exitCode, 1);
    const std::string partial = dir + "/partial.state";
    ASSERT_EQ(Romflash({"--state", partial, "--partial", "update", Capsule()}).exitCode, 0);
    // The updated board's flash with one byte of FV_MAIN changed behind the updater's back.
    std::vector<uint8_t> capsule = Slurp(Capsule());
    capsule[img::kCapsuleHeaderSize + img::FindArea("FV_MAIN")->offset + 0x5000] ^= 0x01;
    Spit(dir + "/one-byte.cap", capsule);
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        int blocksDiffering;
    };
    for (const Row& row : std::vector<Row>{
             {"a board that never had it", {"verify", Capsule()}, 1, 101},
             {"after the update", {"--state", updated, "verify", Capsule()}, 0, 0},
             {"another capsule", {"--state", updated, "verify", dir + "/other.cap"}, 1, 106},
             {"the capsule with one byte more changed", {"--state", updated, "verify", dir + "/one-byte.cap"}, 1, 1},
             {"after an update whose writes failed", {"--state", broken, "verify", Capsule()}, 1, -1},
             {"after a partial update, as a full one", {"--state", partial, "verify", Capsule()}, 1, 100},
             {"after a partial update, as a partial one", {"--state", partial, "--partial", "verify", Capsule()}, 0, 0},
         }) {
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = Romflash(args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.what << "\n" << r.out << r.err;
        const auto j = Json(r);
        EXPECT_EQ(j["agrees"], row.exitCode == 0) << row.what;
        if (row.blocksDiffering >= 0) {
            EXPECT_EQ(j["changes"]["blocksDiffering"], row.blocksDiffering) << row.what;
        } else {
            EXPECT_GT(j["changes"]["blocksDiffering"], 0) << row.what;
        }
    }
    const RunResult agrees = Romflash({"--state", updated, "verify", Capsule()});
    EXPECT_NE(agrees.out.find("verify: the flash holds the capsule's image"), std::string::npos) << agrees.out;
    const RunResult differs = Romflash({"--state", updated, "verify", dir + "/one-byte.cap"});
    EXPECT_NE(differs.out.find("verify: the flash differs from the capsule's image in 1 blocks of 4 KiB, the first at "
                               "flash offset 0x012D5000:\n  FV_MAIN: 1 of 2544 blocks\n"),
              std::string::npos)
        << differs.out;
}

TEST_F(CarefulUpdater, InfoNamesTheBoardTheBiosesAndTheModule) {
    const std::string dir = tool_test::WorkDir();
    // A capsule whose BIOS names a later release (its signature no longer matches: info does not judge it).
    std::vector<uint8_t> later = Slurp(Capsule());
    std::memcpy(later.data() + img::kCapsuleHeaderSize + kIdentityBlock + 111, "9051 12/02/2024", 15);
    Spit(dir + "/later.cap", later);
    const auto j = Json(Romflash({"--json", "info", dir + "/later.cap"}));
    const std::vector<std::pair<nlohmann::json::json_pointer, nlohmann::json>> fields{
        {"/model"_json_pointer, "VELDOR K900-B NET"},
        {"/mb"_json_pointer, "VELDOR-K900-B-NET"},
        {"/customer"_json_pointer, "QUOR"},
        {"/boardProfile"_json_pointer, "k900b"},
        {"/flash/release"_json_pointer, "9050"},
        {"/flash/date"_json_pointer, "10/11/2024"},
        {"/flash/projectCode"_json_pointer, "Q7120"},
        {"/flash/offset"_json_pointer, kIdentityBlock},
        {"/capsule/release"_json_pointer, "9051"},
        {"/capsule/date"_json_pointer, "12/02/2024"},
        {"/capsuleIs"_json_pointer, "newer"},
        {"/flashSize"_json_pointer, img::kFlashSize},
        {"/module/release"_json_pointer, "90.50"},
        {"/module/date"_json_pointer, "10/11/2024"},
        {"/module/interfaceVersion"_json_pointer, 4},
    };
    for (const auto& [pointer, value] : fields) EXPECT_EQ(j.value(pointer, nlohmann::json()), value) << pointer;

    const RunResult text = Romflash({"info", dir + "/later.cap"});
    EXPECT_EQ(text.exitCode, 0);
    for (const char* line :
         {"board:      VELDOR K900-B NET (VELDOR-K900-B-NET, customer QUOR; simulated board profile k900b)\n",
          "flash:      BIOS 9050 of 10/11/2024, model \"VELDOR-K900-B-NET\", customer \"QUOR\", project Q7120 (boot "
          "identity block at 0x01FFF020)\n",
          "capsule:    BIOS 9051 of 12/02/2024, model \"VELDOR-K900-B-NET\", customer \"QUOR\", project Q7120 (boot "
          "identity block at 0x01FFF020); newer than the flash's\n",
          "flash size: 33554432 bytes (32 MiB)\n", ", release 90.50 of 10/11/2024, interface version 4\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin:\n" << text.out;
    EXPECT_EQ(Json(Romflash({"--json", "info"})).count("capsule"), 0u) << "without a capsule, none is named";
}

TEST_F(CarefulUpdater, ReadSavesTheUpperHalfAndWholeSavesAllOfTheFlash) {
    const std::string dir = tool_test::WorkDir();
    const std::vector<uint8_t> board = img::BuildBiosImage();
    struct Row {
        std::vector<std::string> options;
        size_t size;
        uint32_t from;  // the flash offset of the file's first byte
        const char* said;
    };
    for (const Row& row : std::vector<Row>{
             {{}, kUpperHalf, kUpperHalf, "(16777216 bytes: the upper 16 MiB, flash offsets 0x01000000 to 0x01FFFFFF"},
             {{"--whole"}, img::kFlashSize, 0, "(33554432 bytes: the whole flash at its offsets"}}) {
        std::vector<std::string> args{"read"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back(dir + "/image.bin");
        const RunResult r = Romflash(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(row.said), std::string::npos) << r.out;
        const auto file = Slurp(dir + "/image.bin");
        ASSERT_EQ(file.size(), row.size);
        EXPECT_TRUE(std::equal(file.end() - kUpperHalf, file.end(), board.begin() + kUpperHalf));
        EXPECT_TRUE(std::all_of(file.begin(), file.end() - kUpperHalf, [](uint8_t b) { return b == 0; }));
        args.insert(args.begin(), "--json");
        const auto j = Json(Romflash(args));
        EXPECT_EQ(j["savedFrom"], row.from);
        EXPECT_EQ(j["savedBytes"], row.size);
        EXPECT_EQ(j["size"], img::kFlashSize) << "the module's own size value";
    }
}

// A lost boot identity block (a write fault on FV_BB's last block), a flash the driver cannot map, and
// a mapping that failed once: the module answers 0x80000010 to each; only the first is mended by
// skipping the board check.
TEST(CarefulUpdaterAdvice, EachCauseOfAnUnreadableIdentityBlockGetsItsOwnAdvice) {
    const std::string dir = std::string(ROMFLASH_WORK_DIR) + "/advice-" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string capsule = dir + "/c.cap", lost = dir + "/lost.state";
    ASSERT_EQ(Romflash({"make-capsule", capsule, "--changed-blocks", "100", "--seed", "9"}).exitCode, 0);
    // For this capsule the 14th write request is FV_BB's last block: 21 failed passes lose it.
    ASSERT_EQ(Romflash({"--state", lost, "--fault", "flash_write_failure:13:21", "update", capsule}).exitCode, 1);
    const char* skip = "--skip-board-check";
    struct Row {
        std::vector<std::string> args;  // before the command
        const char* cause;
        const char* advice;
        bool suggestsSkip;
    };
    for (const Row& row : std::vector<Row>{
             {{"--state", lost}, "identity block lost", "The flash maps, and holds no boot identity block", true},
             {{"--fault", "map_failure"}, "flash not mapped", "the flash could not be mapped (a mapping or driver failure)",
              false},
             {{"--fault", "map_failure:0:1"}, "identity block readable",
              "The flash holds its boot identity block, but the module could not map the flash", false},
         }) {
        for (const char* command : {"check", "update", "read"}) {
            std::vector<std::string> args = row.args;
            args.push_back(command);
            args.push_back(std::string(command) == "read" ? dir + "/image.bin" : capsule);
            const RunResult text = Romflash(args);
            SCOPED_TRACE(std::string(row.cause) + ", " + command);
            EXPECT_EQ(text.exitCode, 1) << text.out << text.err;
            EXPECT_NE(text.err.find(row.advice), std::string::npos) << text.err;
            EXPECT_EQ(text.err.find(skip) != std::string::npos, row.suggestsSkip) << text.err;
            EXPECT_EQ(text.out.find("romflash: "), std::string::npos) << "advice goes to stderr:\n" << text.out;
            args.insert(args.begin(), "--json");
            const RunResult json = Romflash(args);
            EXPECT_EQ(Json(json)["code"], 0x80000010u);
            EXPECT_EQ(Json(json)["cause"], row.cause);
            EXPECT_NE(json.err.find(row.advice), std::string::npos) << json.err;
        }
    }
    // The advice holds: the named flag mends the lost block, and the flash then verifies.
    const RunResult mend = Romflash({"--json", "--state", lost, skip, "update", capsule});
    EXPECT_EQ(mend.exitCode, 0) << mend.err;
    EXPECT_EQ(Json(mend)["written"], true);
    EXPECT_EQ(Romflash({"--state", lost, "verify", capsule}).exitCode, 0);
    fs::remove_all(dir);
}

TEST_F(CarefulUpdater, EachUpdateFlagHasANameBesideFlags) {
    struct Row {
        std::vector<std::string> options;
        uint32_t flags;
    };
    for (const Row& row : std::vector<Row>{{{"--skip-board-check"}, 0x8},
                                           {{"--flash-always"}, 0x10},
                                           {{"--partial"}, 0x100},
                                           {{"--write-fv-backup"}, 0x400},
                                           {{"--clear-nvram"}, 0x800},
                                           {{"--replace-us-main"}, 0x1000},
                                           {{"--skip-fv-check"}, 0x2000},
                                           {{"--set-ftm-flag"}, 0x8000},
                                           {{"--validate-only"}, 0x80000000},
                                           {{"--partial", "--flags", "0x800", "--replace-us-main"}, 0x1900},
                                           {{"--flags", "0x8", "--skip-board-check"}, 0x8}}) {
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.insert(args.end(), {"verify", Capsule()});
        EXPECT_EQ(Json(Romflash(args))["flags"], row.flags) << row.options[0];
    }
    const RunResult refused = Romflash({"--validate-only", "update", Capsule()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("the validate-only bit 0x80000000"), std::string::npos) << refused.err;
}

}  // namespace
