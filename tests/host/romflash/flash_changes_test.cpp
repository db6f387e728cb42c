// What romflash works out an update would leave in the flash, against images
// built independently: the record store merged from the flash's own records
// and the image's "SICF" record, the BSA_ data carried over only between
// blocks of the same length, and the regions each set of flags writes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "host/romflash/bios_identity.h"
#include "host/romflash/flash_changes.h"
#include "sim/flash/bios_image.h"

namespace {

namespace img = sim::image;
using romflash::CompareFlash;
using romflash::FlashAfterUpdate;

uint32_t Tag(const char* t) {
    uint32_t v;
    std::memcpy(&v, t, 4);
    return v;
}

// The differing blocks of each region that has any.
std::map<std::string, uint32_t> Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t flags) {
    std::map<std::string, uint32_t> out;
    for (const romflash::RegionChange& r : CompareFlash(a, b, flags).regions)
        if (r.blocksDiffering != 0) out[r.name] = r.blocksDiffering;
    return out;
}

TEST(FlashChanges, TheStoreKeepsTheFlashsRecordsWithTheImagesSicf) {
    img::ImageOptions board = img::DefaultImage();
    board.records = {{Tag("BOOT"), std::vector<uint8_t>(12, 0x21)}, {img::kTagSicf, std::vector<uint8_t>(20, 0x01)},
                     {Tag("OEMD"), std::vector<uint8_t>(7, 0x33)}, {Tag("SERN"), std::vector<uint8_t>(16, 0x44)}};
    img::ImageOptions capsule = img::DefaultImage();
    capsule.records = {{Tag("BOOT"), std::vector<uint8_t>(12, 0x99)}, {img::kTagSicf, std::vector<uint8_t>(24, 0x02)}};
    // What the store must hold afterwards, built by the image builder from the records alone.
    img::ImageOptions merged = board;
    merged.records = {board.records[0], board.records[2], board.records[3], capsule.records[1]};
    const auto flash = img::BuildBiosImage(board), image = img::BuildBiosImage(capsule);
    const auto expected = img::BuildBiosImage(merged);

    const auto after = FlashAfterUpdate(image, flash, 0);
    EXPECT_TRUE(std::equal(after.begin() + img::kRecordStoreOffset,
                           after.begin() + img::kRecordStoreOffset + img::kRecordStoreSize,
                           expected.begin() + img::kRecordStoreOffset));
    EXPECT_EQ(Differing(after, expected, 0), (std::map<std::string, uint32_t>{})) << "nothing else differs";
    // With FV_BACKUP written the image's store goes in as it is.
    const auto backup = FlashAfterUpdate(image, flash, 0x400);
    EXPECT_TRUE(std::equal(backup.begin() + img::kRecordStoreOffset,
                           backup.begin() + img::kRecordStoreOffset + img::kRecordStoreSize,
                           image.begin() + img::kRecordStoreOffset));
    // An image without "SICF" leaves the flash's store.
    img::ImageOptions bare = img::DefaultImage();
    bare.withSicf = false;
    const auto untouched = FlashAfterUpdate(img::BuildBiosImage(bare), flash, 0);
    EXPECT_TRUE(std::equal(untouched.begin() + img::kRecordStoreOffset,
                           untouched.begin() + img::kRecordStoreOffset + img::kRecordStoreSize,
                           flash.begin() + img::kRecordStoreOffset));
}

TEST(FlashChanges, TheBsaDataIsCarriedOverOnlyBetweenBlocksOfOneLength) {
    const auto flash = img::BuildBiosImage();
    const uint32_t bsa = img::FindArea("FV_US_MAIN")->offset + img::DefaultImage().bsaOffset;
    struct Row {
        uint32_t imageLength;
        uint32_t flags;
        bool carried;
    };
    for (const Row& row : {Row{0x40, 0, true}, Row{0x40, 0x1000, false}, Row{0x80, 0, false}}) {
        img::ImageOptions o = img::DefaultImage();
        o.bsaLength = row.imageLength;
        auto image = img::BuildBiosImage(o);
        std::memset(image.data() + bsa + 8, 0xA5, row.imageLength);
        const auto after = FlashAfterUpdate(image, flash, row.flags);
        const bool carried = std::equal(after.begin() + bsa + 8, after.begin() + bsa + 8 + 0x40, flash.begin() + bsa + 8);
        EXPECT_EQ(carried, row.carried) << row.imageLength << " flags " << row.flags;
    }
}

TEST(FlashChanges, EachSetOfFlagsChangesTheRegionsItWrites) {
    const auto flash = img::BuildBiosImage();
    auto image = flash;
    // One changed block in each region of the upper half, past its first (the firmware-volume header).
    for (const img::FlashArea& a : img::kFlashMap)
        if (a.offset >= 0x01000000 && a.size > 0x1000) image[a.offset + 0x1000 + 5] ^= 0xFF;
    // FV_BACKUP differs in one block under every set of flags: written whole, in the block changed
    // above; else in the record store, where the merge puts the board's "SICF" record after the others.
    const std::map<std::string, uint32_t> full{{"FV_BACKUP", 1}, {"NVRAM", 1}, {"NVRAM_BACKUP", 1}, {"FV_DATA", 1}, {"FV_US_MAIN", 1},
                                               {"FV_MAIN", 1}, {"FV_US_MR_ROM", 1}, {"FV_BB_AFTER_MEMORY_WRAPPER", 1},
                                               {"FV_FSP_S", 1}, {"FV_FSP_M", 1}, {"FV_FSP_T", 1}, {"FV_BB", 1}};
    struct Row {
        const char* what;
        uint32_t flags;
        std::map<std::string, uint32_t> changed;
    };
    for (const Row& row : std::vector<Row>{
             {"full", 0, full},
             {"with FV_BACKUP", 0x400, full},
             {"partial", 0x100, {{"FV_BACKUP", 1}}},
             {"partial, NVRAM cleared", 0x900, {{"FV_BACKUP", 1}, {"NVRAM", 1}, {"NVRAM_BACKUP", 1}}},
             {"partial, FV_US_MAIN replaced", 0x1100, {{"FV_BACKUP", 1}, {"FV_US_MAIN", 1}}},
         }) {
        const auto after = FlashAfterUpdate(image, flash, row.flags);
        EXPECT_EQ(Differing(after, flash, row.flags), row.changed) << row.what;
    }
}

TEST(BiosIdentity, ReleasesCompareByNumberThenDate) {
    const auto id = [](const char* release, const char* date) {
        romflash::BiosIdentity b;
        b.release = release;
        b.date = date;
        return b;
    };
    struct Row {
        romflash::BiosIdentity a, b;
        const char* is;
    };
    for (const Row& row : std::vector<Row>{{id("9051", "01/02/2024"), id("9050", "10/11/2024"), "newer"},
                                           {id("9050", "10/11/2024"), id("9051", "10/11/2024"), "older"},
                                           {id("9050", "10/11/2024"), id("9050", "10/11/2024"), "the same"},
                                           {id("9050", "10/12/2024"), id("9050", "10/11/2024"), "newer"},
                                           {id("9050", "01/01/2025"), id("9050", "12/31/2024"), "newer"},
                                           {id("10000", "01/01/2020"), id("9999", "01/01/2025"), "newer"},
                                           {id("", ""), id("9050", "10/11/2024"), "unknown"}})
        EXPECT_STREQ(romflash::CompareReleases(row.a, row.b), row.is) << row.a.release << " " << row.a.date;
    // The board's own image names its release in its boot identity block.
    const auto image = img::BuildBiosImage();
    const auto found = romflash::FindBiosIdentity(image.data() + 0x01000000, 0x01000000);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->offset, 0x00FFF020u);
    EXPECT_EQ(found->release + " " + found->date, "9050 10/11/2024");
    EXPECT_EQ(found->model, "VELDOR-K900-B-NET");
}

}  // namespace
