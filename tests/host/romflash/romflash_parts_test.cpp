// The updater's own pieces: the capsule file checks, the progress it draws
// from segment callbacks, and the capsules it makes from the current image.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "host/romflash/capsule_file.h"
#include "host/romflash/make_capsule.h"
#include "host/romflash/progress.h"
#include "sim/flash/bios_image.h"

namespace {

using romflash::CapsuleSizeProblem;
namespace img = sim::image;

std::vector<uint8_t> HeaderClaiming(size_t fileSize, uint32_t imageSize) {
    std::vector<uint8_t> f(fileSize, 0);
    if (fileSize >= 28) std::memcpy(f.data() + 24, &imageSize, 4);
    return f;
}

TEST(CapsuleFile, RefusesFilesShorterThanTheHeaderOrTheirOwnImageSize) {
    struct Case {
        size_t fileSize;
        uint32_t imageSize;
        bool refused;
    };
    for (Case c : {Case{0, 0, true}, Case{29, 0, true}, Case{30, 30, false}, Case{30, 31, true},
                   Case{0x02001000 - 1, 0x02001000, true}, Case{0x02001000, 0x02001000, false},
                   Case{0x02001000, 0x02000000, false}, Case{64, 0xFFFFFFFF, true}}) {
        const auto problem = CapsuleSizeProblem(HeaderClaiming(c.fileSize, c.imageSize));
        EXPECT_EQ(problem.has_value(), c.refused) << c.fileSize << " bytes claiming " << c.imageSize;
        if (problem) {
            EXPECT_NE(problem->find(std::to_string(c.fileSize) + " bytes"), std::string::npos) << *problem;
        }
    }
}

TEST(Progress, AreaNamesFollowTheFlashMapWithTheRecordStoreInsideFvBackup) {
    struct Case {
        uint32_t offset;
        const char* name;
    };
    for (Case c : {Case{0, "ME"}, Case{0x01000000, "NVRAM"}, Case{0x01063FFF, "FV_BACKUP"},
                   Case{0x01064000, "record store"}, Case{0x01067FFF, "record store"}, Case{0x01068000, "FV_BACKUP"},
                   Case{0x012D0000, "FV_MAIN"}, Case{0x01FFFFFF, "FV_BB"}, Case{0x02000000, "?"}})
        EXPECT_EQ(romflash::AreaName(c.offset), c.name) << std::hex << c.offset;
}

KesmoSegmentRecord Rec(uint8_t sub, uint32_t offset, uint32_t count = 0x1000, uint32_t checksum = 0) {
    return KesmoSegmentRecord{0x00100000, offset, count, checksum, sub};
}

// The callbacks of a small flash run as the module makes them: begin, an identical region skipped
// (its callbacks repeat the begin record), a region with one changed block, the end.
struct FlashRun {
    std::vector<std::string> lines;
    romflash::UpdateProgress progress;
    uint32_t counter;
    explicit FlashRun(uint32_t total, bool interactive = false)
        : progress(total, interactive, [this](const std::string& t) { lines.push_back(t); }), counter(total) {}
    void Callback(const KesmoSegmentRecord& r) { progress.Segment(r, counter); }
};

TEST(Progress, CountsBlocksFromTheCounterAndNamesTheRegionOfTheLastRequest) {
    FlashRun run(100);
    run.Callback(Rec(0x20, 0));
    for (int i = 0; i < 40; ++i) {  // FV_US_MAIN unchanged: the begin record again, counter down
        run.Callback(Rec(0x20, 0));
        --run.counter;
    }
    run.Callback(Rec(0x20, 0));
    const uint32_t b = 0x012D0000;
    --run.counter;  // unchanged first block of FV_MAIN
    run.Callback(Rec(0x20, 0));
    run.Callback(Rec(0x22, b + 0x1000));
    --run.counter;
    run.Callback(Rec(0x23, b + 0x1000, 0x1000, 0x1234));
    for (int i = 0; i < 58; ++i) {  // skipped blocks repeat the write's record
        --run.counter;
        run.Callback(Rec(0x23, b + 0x1000, 0x1000, 0x1234));
    }
    run.counter = 0;
    run.Callback(Rec(0x24, 0));
    run.progress.Finish(run.counter);

    EXPECT_EQ(run.progress.WriteRequests(), 1u);
    EXPECT_EQ(run.progress.EraseRequests(), 1u);
    EXPECT_EQ(run.progress.Callbacks(), 104u);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "[..............................]   0%  0/100 blocks  starting\n");
    EXPECT_EQ(run.lines.back(), "[##############################] 100%  100/100 blocks  FV_MAIN\n");
    bool sawFvMain = false;
    for (const auto& l : run.lines) {
        EXPECT_EQ(l.back(), '\n');
        sawFvMain |= l.find("  41/100 blocks  FV_MAIN") != std::string::npos;
    }
    EXPECT_TRUE(sawFvMain);
    // A line at each tenth and region change, not one per callback.
    EXPECT_LE(run.lines.size(), 14u);
}

TEST(Progress, OnATerminalRedrawsOneLineAndNeverShowsMoreThanTheTotal) {
    FlashRun run(4, true);
    run.Callback(Rec(0x22, 0x01000000));
    run.counter = 7;  // retries may raise the counter past the total
    run.Callback(Rec(0x23, 0x01000000));
    run.counter = 0;
    run.progress.Finish(0);
    for (size_t i = 0; i + 1 < run.lines.size(); ++i) EXPECT_EQ(run.lines[i][0], '\r') << run.lines[i];
    EXPECT_EQ(run.lines.back(), "\n");
    EXPECT_NE(run.lines[run.lines.size() - 2].find("4/4 blocks"), std::string::npos);
    for (const auto& l : run.lines) EXPECT_EQ(l.find("7/4"), std::string::npos) << l;
}

// ---- make-capsule ----

romflash::CapsuleRecipe Recipe(uint32_t changed, uint32_t seed = 1, bool sicf = true,
                               std::optional<uint32_t> bsaLength = std::nullopt) {
    romflash::CapsuleRecipe r;
    r.changedBlocks = changed;
    r.seed = seed;
    r.withSicf = sicf;
    r.bsaLength = bsaLength;
    return r;
}

class MakeCapsule : public ::testing::Test {
protected:
    static void SetUpTestSuite() { current_ = new std::vector<uint8_t>(img::BuildBiosImage()); }
    static void TearDownTestSuite() { delete current_; }
    static const std::vector<uint8_t>& Current() { return *current_; }
    static std::vector<uint8_t> ImageOf(const romflash::MadeCapsule& m) {
        return std::vector<uint8_t>(m.capsule.begin() + img::kCapsuleHeaderSize, m.capsule.end());
    }
    static inline std::vector<uint8_t>* current_ = nullptr;
};

TEST_F(MakeCapsule, ChangesExactlyTheChosenBlocksInWrittenRegionsAwayFromWhatMustStay) {
    const auto m = romflash::MakeCapsule(Current(), Recipe(100, 42));
    ASSERT_TRUE(m.error.empty()) << m.error;
    ASSERT_EQ(m.capsule.size(), img::kCapsuleImageSize);
    const auto image = ImageOf(m);
    ASSERT_TRUE(m.bsaOffset.has_value());
    const uint32_t bsaBlock = *m.bsaOffset & ~0xFFFu;

    std::set<uint32_t> differing;
    for (uint32_t b = 0; b < img::kFlashSize; b += 0x1000) {
        if (b == bsaBlock || (b >= img::kRecordStoreOffset && b < img::kRecordStoreOffset + img::kRecordStoreSize)) continue;
        if (std::memcmp(image.data() + b, Current().data() + b, 0x1000) != 0) differing.insert(b);
    }
    EXPECT_EQ(differing, std::set<uint32_t>(m.changedOffsets.begin(), m.changedOffsets.end()));
    EXPECT_EQ(m.changedOffsets.size(), 100u);
    const std::set<std::string> written = {"NVRAM",  "NVRAM_BACKUP", "FV_DATA",  "FV_US_MAIN",
                                           "FV_MAIN", "FV_US_MR_ROM", "FV_BB_AFTER_MEMORY_WRAPPER",
                                           "FV_FSP_S", "FV_FSP_M",     "FV_FSP_T", "FV_BB"};
    for (uint32_t b : differing) {
        const std::string area = romflash::AreaName(b);
        EXPECT_TRUE(written.count(area)) << std::hex << b << " " << area;
        const auto* region = img::FindArea(area.c_str());
        ASSERT_NE(region, nullptr);
        EXPECT_NE(b, region->offset) << "a region's first block holds its volume header";
        EXPECT_NE(b, 0x01FFF000u) << "the boot identity block must stay";
    }
    // Signed for the board: the digest covers the capsule as made.
    EXPECT_EQ(img::CheckSignature(m.capsule.data(), m.capsule.size()), img::Signature::Valid);
}

TEST_F(MakeCapsule, TheSeedDecidesTheBlocksAndTheirData) {
    const auto a = romflash::MakeCapsule(Current(), Recipe(20, 5));
    const auto b = romflash::MakeCapsule(Current(), Recipe(20, 5));
    const auto c = romflash::MakeCapsule(Current(), Recipe(20, 6));
    EXPECT_EQ(a.capsule, b.capsule);
    EXPECT_NE(a.changedOffsets, c.changedOffsets);
}

std::vector<img::Record> StoreOf(const std::vector<uint8_t>& image) {
    std::vector<img::Record> out;
    for (uint32_t at = 8; at + 8 <= img::kRecordStoreSize;) {
        uint32_t tag, length;
        std::memcpy(&tag, image.data() + img::kRecordStoreOffset + at, 4);
        std::memcpy(&length, image.data() + img::kRecordStoreOffset + at + 4, 4);
        if (tag == 0xFFFFFFFF) break;
        const auto* d = image.data() + img::kRecordStoreOffset + at + 8;
        out.push_back({tag, std::vector<uint8_t>(d, d + length)});
        at += 8 + ((length + 3) & ~3u);
    }
    return out;
}

TEST_F(MakeCapsule, RecordStoreKeepsTheCurrentRecordsWithANewSicfOrNone) {
    const auto before = StoreOf(Current());
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(before[1].tag, img::kTagSicf);

    const auto with = StoreOf(ImageOf(romflash::MakeCapsule(Current(), Recipe(0, 3))));
    ASSERT_EQ(with.size(), 3u);
    EXPECT_EQ(with[0].data, before[0].data);
    EXPECT_EQ(with[1].tag, img::kTagSicf);
    EXPECT_EQ(with[1].data.size(), before[1].data.size());
    EXPECT_NE(with[1].data, before[1].data);
    EXPECT_EQ(with[2].data, before[2].data);

    const auto made = romflash::MakeCapsule(Current(), Recipe(0, 1, false));
    EXPECT_FALSE(made.sicf);
    const auto without = StoreOf(ImageOf(made));
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(without[0].tag, before[0].tag);
    EXPECT_EQ(without[1].tag, before[2].tag);
    EXPECT_EQ(std::memcmp(ImageOf(made).data() + img::kRecordStoreOffset, Current().data() + img::kRecordStoreOffset, 8), 0)
        << "the store's header stays";

    // A store without "SICF" gains one.
    std::vector<uint8_t> noSicf = Current();
    img::WriteRecordStore(noSicf, img::UsualRecords(false));
    const auto gained = StoreOf(ImageOf(romflash::MakeCapsule(noSicf, Recipe(0))));
    ASSERT_EQ(gained.size(), 3u);
    EXPECT_EQ(gained[2].tag, img::kTagSicf);
}

TEST_F(MakeCapsule, BsaBlockGetsFreshDataOfTheSameOrTheChosenLength) {
    const auto flashBsa = romflash::FindBsa(Current());
    ASSERT_TRUE(flashBsa.has_value());
    uint32_t flashLength;
    std::memcpy(&flashLength, Current().data() + *flashBsa + 4, 4);

    struct Case {
        std::optional<uint32_t> asked;
        uint32_t length;
    };
    for (Case c : {Case{std::nullopt, flashLength}, Case{flashLength + 16, flashLength + 16}, Case{0, 0}}) {
        const auto m = romflash::MakeCapsule(Current(), Recipe(0, 1, true, c.asked));
        ASSERT_TRUE(m.error.empty()) << m.error;
        const auto image = ImageOf(m);
        EXPECT_EQ(m.bsaOffset, flashBsa);
        EXPECT_EQ(romflash::FindBsa(image), flashBsa);
        uint32_t length;
        std::memcpy(&length, image.data() + *flashBsa + 4, 4);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(m.currentBsaLength, flashLength);
        if (c.length > 0) {
            EXPECT_NE(std::memcmp(image.data() + *flashBsa + 8, Current().data() + *flashBsa + 8, c.length), 0);
        }
    }
}

TEST_F(MakeCapsule, RefusesWhatCannotBeMade) {
    const auto* usMain = img::FindArea("FV_US_MAIN");
    const uint32_t roomForBsa = usMain->offset + usMain->size - *romflash::FindBsa(Current()) - 8;
    EXPECT_TRUE(romflash::MakeCapsule(Current(), Recipe(0, 1, true, roomForBsa)).error.empty());
    EXPECT_FALSE(romflash::MakeCapsule(Current(), Recipe(0, 1, true, roomForBsa + 1)).error.empty());
    EXPECT_FALSE(romflash::MakeCapsule(Current(), Recipe(0, 1, true, 0xFFFFFFFFu)).error.empty());

    const size_t changeable = romflash::ChangeableBlocks(Current(), 8 + 0x40).size();
    EXPECT_TRUE(romflash::MakeCapsule(Current(), Recipe(static_cast<uint32_t>(changeable))).error.empty());
    EXPECT_FALSE(romflash::MakeCapsule(Current(), Recipe(static_cast<uint32_t>(changeable + 1))).error.empty());

    // A current record whose length runs past the store's area.
    std::vector<uint8_t> broken = Current();
    const uint32_t huge = 0x10000;
    std::memcpy(broken.data() + img::kRecordStoreOffset + 12, &huge, 4);
    EXPECT_FALSE(romflash::MakeCapsule(broken, Recipe(0)).error.empty());
}

}  // namespace
