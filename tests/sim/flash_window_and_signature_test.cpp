#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hw/kesmo.h"
#include "sim/flash/bios_image.h"
#include "sim/core/board.h"
#include "sim/control.h"
#include "sim/flash/flash_chip.h"
#include "sim/core/machine.h"

namespace {

namespace img = sim::image;

class FlashWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
    sim::FlashChip& Chip() { return sim::Board::Instance().Devices().flashChip; }
};

TEST_F(FlashWindow, ShowsTheChipsCellsAsTheyChangeAndKeepsItsOwnWritesApart) {
    KesmoHandle h = 0;
    // The mapping covers the whole chip from its first byte, so an index into w is also a flash
    // offset.
    const uint8_t* w = MapPhysToLin(img::kFlashWindowBase, img::kFlashSize, &h);
    ASSERT_NE(w, nullptr);
    const uint32_t block = 0x012D1000;
    ASSERT_TRUE(Chip().Erase(block, 0x1000));
    EXPECT_EQ(w[block], 0xFF) << "an erase shows at once, through a mapping made before it";
    const uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_TRUE(Chip().Program(block + 8, data, 4));
    EXPECT_EQ(std::memcmp(w + block + 8, data, 4), 0);
    // Each result is the old byte ANDed with the new one: 0x12 & 0xF0 = 0x10, and likewise 0x34,
    // 0x56 and 0x78 become 0x30, 0x50 and 0x70. Only an erase can set bits again.
    ASSERT_TRUE(Chip().Program(block + 8, std::vector<uint8_t>(4, 0xF0).data(), 4));
    EXPECT_EQ(w[block + 8], 0x10) << "programming only clears bits";

    // A write through the window stays in the window; the chip's writes elsewhere still show.
    uint8_t* writable = const_cast<uint8_t*>(w);
    writable[block + 0x800] = 0x00;
    uint8_t cell = 0;
    ASSERT_EQ(SimFlashRead(block + 0x800, &cell, 1), 0);
    EXPECT_EQ(cell, 0xFF);
    // Counts the bytes where window and chip disagree. The single byte stored through the window
    // is the only one, since the chip's own changes reach both sides.
    EXPECT_EQ(SimFlashWindowDifferences(), 1u);
    ASSERT_TRUE(Chip().Erase(block + 0x2000, 0x1000));
    ASSERT_TRUE(Chip().Program(block + 0x2000, data, 4));
    EXPECT_EQ(std::memcmp(w + block + 0x2000, data, 4), 0);
    // Refreshing drops what was written through the window and shows the cells again. The byte at
    // 0x800 returns to the erased 0xFF, while the programmed bytes keep their values.
    Chip().RefreshWindow();
    EXPECT_EQ(w[block + 0x800], 0xFF);
    EXPECT_EQ(std::memcmp(w + block + 8, "\x10\x30\x50\x70", 4), 0) << "the chip's own cells stay";
    EXPECT_EQ(SimFlashWindowDifferences(), 0u);
    UnmapPhysicalMemory(h, const_cast<uint8_t*>(w));
}

TEST_F(FlashWindow, StateFileRestoresTheCellsTheWindowShows) {
    const std::string path = ::testing::TempDir() + "flash_window_state.bin";
    const uint8_t marks[3] = {9, 8, 7};
    ASSERT_EQ(SimFlashWrite(0x01000100, marks, 3), 0);
    ASSERT_EQ(SimSaveState(path.c_str()), 0);
    // Selecting the board again between saving and loading means that the marks have to come from
    // the file.
    ASSERT_EQ(SimSelectBoard("k900b"), 0);
    ASSERT_EQ(SimLoadState(path.c_str()), 0);
    uint8_t back[3] = {};
    // Read at the window's physical address and not with SimFlashRead, so the check covers the
    // window as well as the restored cells.
    ASSERT_EQ(SimReadPhys(img::kFlashWindowBase + 0x01000100, back, 3), 0);
    EXPECT_EQ(std::memcmp(back, marks, 3), 0);
    std::remove(path.c_str());
}

// The signature as earlier builds made it: "SFSG", the board, a 64-bit FNV-1a digest of the image
// outside its record store.
std::vector<uint8_t> SignedByAnEarlierBuild(std::vector<uint8_t> capsule) {
    // The start value and the multiplier are those of 64-bit FNV-1a, which XORs the byte in before
    // it multiplies; the other order gives a different digest. Hashing starts after the capsule
    // header, so this older digest does not cover the header at all.
    uint64_t h = 0xCBF29CE484222325ull;
    const uint8_t* image = capsule.data() + img::kCapsuleHeaderSize;
    for (uint32_t i = 0; i < img::kFlashSize; ++i)
        if (i < img::kRecordStoreOffset || i >= img::kRecordStoreOffset + img::kRecordStoreSize)
            h = (h ^ image[i]) * 0x100000001B3ull;
    const uint32_t magic = img::kEarlierSignatureMagic;
    std::memcpy(capsule.data() + img::kSignatureBlockOffset, &magic, 4);
    // The field is longer than the 8-byte digest. Clearing it first keeps the tail of the newer
    // digest from staying behind it. The capsule came in by value, so the caller's copy keeps its
    // signature.
    std::memset(capsule.data() + img::kSignatureDigestOffset, 0, img::kSignatureDigestSize);
    std::memcpy(capsule.data() + img::kSignatureDigestOffset, &h, 8);
    return capsule;
}

TEST(CapsuleSignature, CoversTheHeaderTheImageAndTheRecordTheUpdateCarries) {
    const std::vector<uint8_t> good = img::BuildCapsule(img::BuildBiosImage());
    ASSERT_EQ(img::CheckSignature(good.data(), good.size()), img::Signature::Valid);

    constexpr uint32_t kStore = img::kCapsuleHeaderSize + img::kRecordStoreOffset;
    // The usual store: BOOT (12 bytes), SICF (20), OEMD (33).
    constexpr uint32_t kBoot = kStore + 8, kSicf = kBoot + 20, kOemd = kSicf + 28;
    // The offsets above assume an 8-byte store header and 8 bytes ahead of each record's data:
    // BOOT takes 8 + 12 = 20 bytes and SICF 8 + 20 = 28. If the default store changes, this stops
    // the test before the table names the wrong bytes.
    ASSERT_EQ(std::memcmp(good.data() + kSicf, "SICF", 4), 0);
    // The rows sit on the edges of the covered ranges: first and last image bytes, the bytes on
    // both sides of the record store, and the last data byte of a record, such as 8 + 19 for the
    // 20 bytes of SICF.
    const struct {
        const char* what;
        uint32_t offset;
        img::Signature expected;
    } cases[] = {
        {"the capsule GUID", 3, img::Signature::Invalid},
        {"the header's flags", 21, img::Signature::Invalid},
        {"the board the signature names", img::kSignatureBoardOffset + 1, img::Signature::Invalid},
        {"the digest itself", img::kSignatureDigestOffset + 15, img::Signature::Invalid},
        {"the rest of the header", 0x800, img::Signature::Invalid},
        {"the first byte of the image", img::kCapsuleHeaderSize, img::Signature::Invalid},
        {"the last byte of the image", img::kCapsuleImageSize - 1, img::Signature::Invalid},
        {"the byte before the record store", kStore - 1, img::Signature::Invalid},
        {"the SICF record's tag", kSicf, img::Signature::Invalid},
        {"the SICF record's data", kSicf + 8 + 19, img::Signature::Invalid},
        {"the byte after the record store", kStore + img::kRecordStoreSize, img::Signature::Invalid},
        // Updaters rebuild the rest of the store from the board's records.
        {"the store's header", kStore + 4, img::Signature::Valid},
        {"a BOOT record byte", kBoot + 8, img::Signature::Valid},
        {"an OEMD record byte", kOemd + 8 + 32, img::Signature::Valid},
        {"the store's free space", kStore + 0x3FFF, img::Signature::Valid},
    };
    for (const auto& c : cases) {
        // Each case starts from a new copy and flips one bit, so the verdict depends on that byte
        // alone.
        std::vector<uint8_t> changed = good;
        changed[c.offset] ^= 0x01;
        EXPECT_EQ(img::CheckSignature(changed.data(), changed.size()), c.expected) << c.what;
    }

    EXPECT_EQ(img::CheckSignature(good.data(), good.size() - 1), img::Signature::Invalid) << "short";
    // An older signature has a verdict of its own, so callers can tell it from both a valid and a
    // broken one.
    const std::vector<uint8_t> earlier = SignedByAnEarlierBuild(good);
    EXPECT_EQ(img::CheckSignature(earlier.data(), earlier.size()), img::Signature::EarlierBuild);
}

}  // namespace
