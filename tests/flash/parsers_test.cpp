// The readers of outside bytes, over small hand-made spans.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flash/image_parsers.h"
#include "flash/module_state.h"
#include "flash/region_table.h"

using namespace floq;

namespace {

// Builds an identity block in a zero-filled buffer, so a text shorter than its field is followed
// by a zero. The fields adjoin: model at 14 to 73, customer at 74 to 105, project code from 106.
// The length limits keep a long argument from spilling into the next field, and a text that fills
// its field gets no terminator.
std::vector<uint8_t> Block(const char* model = "VELDOR-K900-B-NET", const char* customer = "QUOR",
                           const char* project = "Q7120", uint8_t format = 0) {
    std::vector<uint8_t> b(kBootIdentityBlockSize, 0);
    // Nine bytes copy the marker without the literal's terminating zero.
    std::memcpy(b.data(), "$BOOTEFI$", 9);
    b[11] = format;
    std::memcpy(b.data() + 14, model, std::min<size_t>(std::strlen(model), 60));
    std::memcpy(b.data() + 74, customer, std::min<size_t>(std::strlen(customer), 32));
    std::memcpy(b.data() + 106, project, std::min<size_t>(std::strlen(project), 5));
    return b;
}

TEST(BoardIdentity, ChecksInOrderWithTheirCodes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        uint32_t code;
    };
    // Rows with two mismatches fix the order of the checks: project code, then model, then
    // customer, then format byte. For example, "OTHER" with "Q7000" is wrong in both model and
    // project, and the project's code is expected.
    std::vector<Case> cases = {
        {"matching block", Block(), kOk},
        {"format byte 1", Block("VELDOR-K900-B-NET", "QUOR", "Q7120", 1), kOk},
        {"project code followed by other characters", Block(), kOk},
        {"model one character longer", Block("VELDOR-K900-B-NETX"), kErrModel},
        {"model shorter", Block("VELDOR-K900-B-NE"), kErrModel},
        {"customer differs", Block("VELDOR-K900-B-NET", "QUORX"), kErrCustomer},
        {"format byte 2", Block("VELDOR-K900-B-NET", "QUOR", "Q7120", 2), kErrFormatByte},
        {"project code differs", Block("VELDOR-K900-B-NET", "QUOR", "Q7121"), kErrProjectCode},
        {"project before model", Block("OTHER", "QUOR", "Q7000"), kErrProjectCode},
        {"model before customer", Block("OTHER", "ELSE"), kErrModel},
        {"customer before format", Block("VELDOR-K900-B-NET", "ELSE", "Q7120", 9), kErrCustomer},
    };
    // The project code fills bytes 106 to 110, so 111 is the first byte outside it. The index 2
    // ties this line to the third row, so a row inserted above it would move the change to another
    // case.
    cases[2].block[111] = 'Z';  // directly after the five characters
    for (const auto& c : cases) EXPECT_EQ(CheckBoardIdentity(c.block), c.code) << c.what;
}

// Sixty bytes from 14 fill the model field up to byte 73, and the customer's first letter follows
// at 74. There is no zero to stop at inside the field, so a reader that treated it as a C string
// would run on into the customer.
TEST(BoardIdentity, ModelWithoutTerminatorInItsFieldFails) {
    auto b = Block();
    std::memset(b.data() + 14, 'A', 60);
    EXPECT_EQ(CheckBoardIdentity(b), kErrModel);
}

// Each test gets a fresh 64 KiB window. The 0xFF fill contains no marker text, so only what a test
// plants can match. Neither helper checks bounds: an anchor needs 16 bytes and a text 9 bytes
// before the window's end.
class IdentitySearch : public ::testing::Test {
protected:
    std::vector<uint8_t> w = std::vector<uint8_t>(0x10000, 0xFF);
    void Anchor(size_t at) { std::memcpy(w.data() + at, kIdentityAnchorGuid, 16); }
    void Text(size_t at) { std::memcpy(w.data() + at, "$BOOTEFI$", 9); }
};

TEST_F(IdentitySearch, FindsTheTextAfterTheAnchor) {
    Anchor(0x8000);
    Text(0x8040);
    EXPECT_EQ(FindBootIdentityBlock(w), 0x8040u);
}

// Both anchors have a usable text behind them, so a search running upwards from the start would
// answer 0x2020. Expecting 0x9100 pins the choice to the highest anchor.
TEST_F(IdentitySearch, HigherAnchorWins) {
    Anchor(0x2000);
    Text(0x2020);
    Anchor(0x9000);
    Text(0x9100);
    EXPECT_EQ(FindBootIdentityBlock(w), 0x9100u);
}

// The text is complete but lies below the anchor, which shows that the search for it starts at the
// anchor and does not fall back to the whole window.
TEST_F(IdentitySearch, TextBeforeTheAnchorIsNotUsed) {
    Text(0x100);
    Anchor(0x8000);
    EXPECT_FALSE(FindBootIdentityBlock(w).has_value());
}

// The text sits where the first search test finds it. Just the anchor has moved, from 0x8000 to
// 0x8004, which is not a multiple of eight, and that alone makes the result empty.
TEST_F(IdentitySearch, AnchorsOffTheEightByteGridAreNotSeen) {
    Anchor(0x8004);
    Text(0x8040);
    EXPECT_FALSE(FindBootIdentityBlock(w).has_value());
}

// Offset 0 is on the eight-byte grid and a text follows it, yet the result is empty: a position of
// zero stands for no anchor.
TEST_F(IdentitySearch, AnchorAtZeroCountsAsNotFound) {
    Anchor(0);
    Text(0x40);
    EXPECT_FALSE(FindBootIdentityBlock(w).has_value());
}

TEST_F(IdentitySearch, AnchorInTheLastSixteenBytesIsFound) {
    // This is 0x10000 - 0x110 = 0xFEF0, a multiple of eight, so the grid rule does not hide the
    // anchor.
    Anchor(w.size() - 16 - 0x100);
    Text(w.size() - kBootIdentityBlockSize);  // the block ends exactly at the window's end
    EXPECT_EQ(FindBootIdentityBlock(w), w.size() - kBootIdentityBlockSize);
}

// The nine marker bytes still fit in the window, but a block starting there would end one byte
// past it. Together with the test above, this fixes the last allowed start at exactly the window
// size minus the block size.
TEST_F(IdentitySearch, TextCloserThanABlockToTheEndIsNoBlock) {
    Anchor(w.size() - 0x100);
    Text(w.size() - kBootIdentityBlockSize + 1);
    EXPECT_FALSE(FindBootIdentityBlock(w).has_value());
}

// Fifteen bytes are one short of an anchor, and the second window is empty. A loop limit computed
// as size minus 16 would wrap to a huge unsigned number for both, so the length has to be checked
// first.
TEST(IdentitySearchBounds, TinyWindowsFindNothing) {
    std::vector<uint8_t> w(15, 0);
    EXPECT_FALSE(FindBootIdentityBlock(w).has_value());
    EXPECT_FALSE(FindBootIdentityBlock(Bytes()).has_value());
}

// Fills the fields the check reads: GUID at 0, header size at 16, image size at 24 and the 16-bit
// ROM image offset at 28. The defaults agree with each other, as 0x1000 of header plus 0x02000000
// of image gives 0x02001000.
std::vector<uint8_t> Header(uint32_t headerSize = 0x1000, uint32_t imageSize = 0x02001000, uint16_t rom = 0x1000) {
    std::vector<uint8_t> h(0x1000, 0);
    std::memcpy(h.data(), kCapsuleGuid, 16);
    std::memcpy(h.data() + 16, &headerSize, 4);
    std::memcpy(h.data() + 24, &imageSize, 4);
    std::memcpy(h.data() + 28, &rom, 2);
    return h;
}

TEST(CapsuleHeader, ChecksAndTheirOrder) {
    struct Case {
        const char* what;
        std::vector<uint8_t> header;
        uint32_t code;
    };
    // The second row has both sizes wrong and expects the format code, so the header size is
    // judged first. A wrong image size alone gives the secure-load code, even when it is off by a
    // single byte. With offset 0x1001, an image of 0x02000000 bytes would end at 0x02001001, one
    // past the capsule.
    std::vector<Case> cases = {
        {"good header", Header(), kOk},
        {"header size 0x800 is refused before the image size", Header(0x800, 0x02000000), kErrCapsuleFormat},
        {"image size 0x02000000", Header(0x1000, 0x02000000), kErrSecureLoad},
        {"image size one byte more", Header(0x1000, 0x02001001), kErrSecureLoad},
        {"ROM image offset 0x800 overlaps the header", Header(0x1000, 0x02001000, 0x800), kErrCapsuleFormat},
        {"ROM image offset 0x1001 would run past the capsule", Header(0x1000, 0x02001000, 0x1001), kErrCapsuleFormat},
        {"ROM image offset 0", Header(0x1000, 0x02001000, 0), kErrCapsuleFormat},
        {"bad GUID", Header(), kErrCapsuleFormat},
    };
    // Flipping one bit of the last GUID byte makes it differ whatever its value is, and shows that
    // all 16 bytes are compared. The bad GUID row must stay last, because it is reached through
    // back().
    cases.back().header[15] ^= 1;
    for (const auto& c : cases) EXPECT_EQ(CheckCapsuleHeader(c.header), c.code) << c.what;
    // The ROM image offset occupies bytes 28 and 29, so 29 bytes cut it in half. The temporary
    // vector lives until the full expression ends, which keeps the span valid during the check.
    EXPECT_EQ(CheckCapsuleHeader(Bytes(Header().data(), 29)), kErrCapsuleFormat) << "short header";
}

TEST(DsdtNameObject, ValueOfTheFirstNameObject) {
    std::vector<uint8_t> t(64, 0);
    // In AML, 0x08 is the name operator, four name characters follow, and 0x0C announces a 32-bit
    // value stored low byte first. The bytes 78 56 34 12 therefore read as 0x12345678.
    const uint8_t aml[] = {0x08, 'K', 'O', 'P', 'W', 0x0C, 0x78, 0x56, 0x34, 0x12};
    std::memcpy(t.data() + 40, aml, sizeof aml);
    EXPECT_EQ(FindDsdtNameDword(t, "KOPW"), 0x12345678u);
    EXPECT_FALSE(FindDsdtNameDword(t, "KOTR").has_value());
    // The name without the name operator in front is not an object.
    t[40] = 0x10;
    EXPECT_FALSE(FindDsdtNameDword(t, "KOPW").has_value());
}

// The object takes 1 + 4 + 1 + 4 = 10 bytes. With nine, the name and prefix still match but the
// value lacks its last byte, so the result must be empty and not a partial number. The object also
// starts at offset 0, so no leading bytes are skipped.
TEST(DsdtNameObject, ValueRunningPastTheTableIsNotRead) {
    const uint8_t aml[] = {0x08, 'K', 'O', 'T', 'R', 0x0C, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(FindDsdtNameDword(Bytes(aml, 10), "KOTR"), 0x12345678u);
    EXPECT_FALSE(FindDsdtNameDword(Bytes(aml, 9), "KOTR").has_value());
}

// Puts the marker at the given place and four 16-bit version parts 8 bytes behind it. The copies
// are unchecked, so the place plus 16 must not exceed the size.
std::vector<uint8_t> Manifest(size_t at, uint16_t major, uint16_t minor, uint16_t hotfix, uint16_t build,
                              size_t size = 0x20000) {
    std::vector<uint8_t> d(size, 0);
    std::memcpy(d.data() + at, "$MN2", 4);
    const uint16_t v[4] = {major, minor, hotfix, build};
    std::memcpy(d.data() + at + 8, v, 8);
    return d;
}

// The four parts all differ, so a reader that swapped two of them would fail. The marker's place,
// 0x1234, is a multiple of four but not of eight.
TEST(MeManifest, VersionAfterTheMarker) {
    const auto v = FindMeVersion(Manifest(0x1234, 16, 1, 30, 2306));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->major, 16);
    EXPECT_EQ(v->minor, 1);
    EXPECT_EQ(v->hotfix, 30);
    EXPECT_EQ(v->build, 2306);
}

TEST(MeManifest, MarkerWhoseVersionWouldPassTheBufferIsNotUsed) {
    EXPECT_TRUE(FindMeVersion(Manifest(0x20000 - 16, 16, 1, 30, 1)).has_value());
    // Built by hand because the helper would write the version one byte beyond this buffer: it
    // would run from 0x20000 - 7 to 0x20000 inclusive. One byte earlier, in the case above, marker
    // and version fit exactly.
    std::vector<uint8_t> d(0x20000, 0);
    std::memcpy(d.data() + 0x20000 - 15, "$MN2", 4);
    EXPECT_FALSE(FindMeVersion(d).has_value());
}

TEST(MeManifest, WarningVersions) {
    struct Case {
        MeVersion v;
        bool warn;
    };
    const Case cases[] = {
        {{16, 1, 30, 2306}, true},   {{16, 1, 30, 2307}, false},  {{15, 0, 0, 1}, false},
        {{16, 0, 255, 65535}, true}, {{16, 1, 31, 0}, false},     {{16, 2, 0, 0}, false},
        {{16, 1, 29, 65535}, true},  {{17, 0, 0, 0}, false},
        // Above 255 the packed 32-bit form would wrap; the tuple does not.
        {{16, 0, 300, 0}, true},     {{16, 257, 0, 0}, false},    {{16, 1, 286, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeVersionNeedsWarning(c.v), c.warn)
            << c.v.major << "." << c.v.minor << "." << c.v.hotfix << "." << c.v.build;
}

// The lookup returns a row index, which these tests use directly as a subscript, or -1 when
// nothing matches. A caller must rule out -1 before indexing. The fixed numbers also make the row
// order part of what is tested.
TEST(RegionTable, RowsAndLookup) {
    EXPECT_EQ(FindRegion("ME"), 0);
    EXPECT_EQ(FindRegion("FV_BB"), 16);
    EXPECT_EQ(FindRegion("FV_US_MAIN"), 9);
    EXPECT_EQ(kRegionTable[FindRegion("FV_MAIN")].offset, 0x012D0000u);
    EXPECT_EQ(FindRegion("FV_BB_AFTER_MEMORY"), -1) << "only the whole name counts";
    EXPECT_EQ(FindRegion("fv_bb"), -1) << "case-sensitive";
    EXPECT_EQ(FindRegion(""), -1);
}

TEST(RegionSignatures, PartialUpdateCheck) {
    std::vector<uint8_t> flash(kFlashSize, 0xFF);
    for (const auto& r : kRegionTable) std::memcpy(flash.data() + r.offset + 40, "_FVH", 4);
    EXPECT_EQ(CheckRegionSignatures(flash), kOk);
    // Every row got its signature first, and each round damages a fresh copy, so the error can
    // only come from the region named in that round.
    for (const char* name : {"NVRAM", "FV_US_MAIN", "FV_MAIN", "FV_BB"}) {
        auto broken = flash;
        broken[kRegionTable[FindRegion(name)].offset + 40] = 0;
        EXPECT_EQ(CheckRegionSignatures(broken), kErrRegionSignature) << name;
    }
    // Regions outside the check may lack their signature.
    auto other = flash;
    other[kRegionTable[FindRegion("FV_DATA")].offset + 40] = 0;
    other[kRegionTable[FindRegion("FV_BB_AFTER_MEMORY_WRAPPER")].offset + 40] = 0;
    EXPECT_EQ(CheckRegionSignatures(other), kOk);
}

// Builds the start of a firmware volume: signature at 40, header length at 48, extended header
// offset at 52, and the extended header's size 16 bytes into it. Fields that do not fit are left
// out, which allows ranges cut off mid-header. The filler is 0x77, so a field read by mistake
// gives a conspicuous nonzero value.
std::vector<uint8_t> Volume(uint32_t size, uint16_t headerLength, uint16_t extOffset, uint32_t extSize) {
    std::vector<uint8_t> v(size, 0x77);
    if (size >= 44) std::memcpy(v.data() + 40, "_FVH", 4);
    if (size >= 50) std::memcpy(v.data() + 48, &headerLength, 2);
    if (size >= 54) std::memcpy(v.data() + 52, &extOffset, 2);
    if (extOffset != 0 && size >= size_t{extOffset} + 20) std::memcpy(v.data() + extOffset + 16, &extSize, 4);
    return v;
}

TEST(VerificationHeader, PartLeftOutOfARangesFirstBlock) {
    auto noVolume = Volume(0x1000, 0x48, 0, 0);
    // Byte 43 is the last letter of the signature, so the first three still match.
    noVolume[43] = 'X';
    const struct {
        const char* what;
        std::vector<uint8_t> range;
        uint64_t skip;
    } cases[] = {
        {"header length + 24", Volume(0x1000, 0x48, 0, 0), 0x48 + 24},
        {"with an extended header", Volume(0x1000, 0x48, 0x48, 0x14), 0x48 + 24 + 0x14},
        {"extended header past the first block, inside the range", Volume(0x10000, 0x48, 0x8000, 0x20), 0x48 + 24 + 0x20},
        {"no signature", noVolume, 0},
        {"header as long as the block", Volume(0x1000, 0x1000 - 24, 0, 0), 0x1000},
        {"extended-header size that wraps 32 bits", Volume(0x1000, 0x48, 0x48, 0xFFFFFFF0), 0x48 + 24 + 0xFFFFFFF0ull},
        {"extended header past the range", Volume(0x1000, 0x48, 0x0FF0, 0), kSkipWholeBlock},
        {"range too short for the header fields", Volume(50, 0x48, 0, 0), kSkipWholeBlock},
        {"range too short for the signature", Volume(43, 0x48, 0, 0), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VerificationHeaderSkip(c.range), c.skip) << c.what;
}

// The marker must fit in the region, but the length word is written only if it fits too, so a
// marker can be placed at the very end.
std::vector<uint8_t> WithBsa(size_t regionSize, size_t at, uint32_t length) {
    std::vector<uint8_t> r(regionSize, 0);
    std::memcpy(r.data() + at, "BSA_", 4);
    if (at + 8 <= regionSize) std::memcpy(r.data() + at + 4, &length, 4);
    return r;
}

TEST(BsaBlock, FirstMarkerWithItsDataWhollyInsideTheRegion) {
    auto two = WithBsa(0x1000, 0x100, 0x10);
    std::memcpy(two.data() + 0x200, "BSA_", 4);
    // The first marker claims 0x2000 bytes in a region of 0x1000, while the one at 0x200 is well
    // formed. No block is expected, so the search must not move on to a later marker.
    auto firstTooLong = WithBsa(0x1000, 0x100, 0x2000);
    std::memcpy(firstTooLong.data() + 0x200, "BSA_\x10\0\0\0", 8);
    const struct {
        const char* what;
        std::vector<uint8_t> region;
        bool found;
        size_t at;
        uint32_t length;
    } cases[] = {
        {"one block", WithBsa(0x1000, 0x100, 0x40), true, 0x100, 0x40},
        {"the first of two", two, true, 0x100, 0x10},
        {"data ending at the region's end", WithBsa(0x1000, 0x1000 - 8 - 0x20, 0x20), true, 0x1000 - 8 - 0x20, 0x20},
        {"data one byte past the end", WithBsa(0x1000, 0x1000 - 8 - 0x20, 0x21), false, 0, 0},
        {"length word past the end", WithBsa(0x1000, 0x1000 - 6, 0), false, 0, 0},
        {"marker in the last four bytes", WithBsa(0x1000, 0x1000 - 4, 0), false, 0, 0},
        {"the first marker decides", firstTooLong, false, 0, 0},
        {"no marker", std::vector<uint8_t>(0x1000, 0), false, 0, 0},
        {"length near 2^32", WithBsa(0x1000, 0x100, 0xFFFFFFF8), false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto b = FindBsaBlock(c.region);
        EXPECT_EQ(b.has_value(), c.found) << c.what;
        // A failed EXPECT does not stop the loop, so this guard keeps an empty result from being
        // dereferenced.
        if (b && c.found) {
            EXPECT_EQ(b->at, c.at) << c.what;
            EXPECT_EQ(b->length, c.length) << c.what;
        }
    }
    EXPECT_FALSE(FindBsaBlock(Bytes()).has_value());
}

}  // namespace
