// Flash runs of the real module: the order of the regions and their marks,
// the block counter, partial updates, the BSA_ carry-over, the record store
// and the verification of written blocks.
#include <algorithm>
#include <cstring>

#include "update_fixture.h"

namespace {

using namespace update_test;

// Compares one region in two whole-flash buffers. Nothing here checks bounds, so both vectors have
// to reach r.End(); the tests pass 0x02000000-byte copies.
bool Same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Area r) {
    return std::memcmp(a.data() + r.offset, b.data() + r.offset, r.size) == 0;
}

// The record store is tested before the flash map, so any offset inside it is reported as
// FV_BACKUP. An offset in neither gives "?", which makes the comparison of the order fail instead
// of being passed over.
const char* RegionAt(uint32_t offset) {
    if (offset >= kRecordStore.offset && offset < kRecordStore.End()) return "FV_BACKUP";
    for (const auto& a : sim::image::kFlashMap)
        if (offset >= a.offset && offset - a.offset < a.size) return a.name;
    return "?";
}

// Takes the image by value, so the caller's stays as it was. The changed block is the second one
// of a region, at 0x1000, which leaves the volume header in the first block intact while giving
// the region something to erase and write.
std::vector<uint8_t> OneBlockInEveryRegion(std::vector<uint8_t> image) {
    // FV_BACKUP is left out because a full run without flag 0x400 writes just the record store
    // there. A change outside the store would stay in the capsule only and break the final
    // comparison of flash and capsule.
    for (const char* name : kWrittenRegions)
        if (std::string(name) != "FV_BACKUP") ChangeBlock(image, AreaOf(name).offset + 0x1000);
    return image;
}

using Sequence = FlashRun;

TEST_F(Sequence, RegionsGoInTheirOrderWithTheirMarksAndFvUsMainIsSignedLast) {
    UseImage(OneBlockInEveryRegion(BoardImage()));
    ASSERT_EQ(Check(), 0u);
    ASSERT_EQ(BlockCount(), 4053u);
    // The validation run has already sent the same sequence of codes, so the history is emptied to
    // leave those of the flash run alone. The nonzero CMOS byte makes the later zero proof that
    // this run cleared it.
    SimClearPortHistory(0x80);
    SimCmosWrite(0x78, 0x33);
    Record();
    ASSERT_EQ(Update(), 0u) << Message();
    EXPECT_EQ(Message(), "BIOS update successfully completed. ");
    EXPECT_EQ(BlockCount(), 0u);
    EXPECT_EQ(History(0x80), (std::vector<uint8_t>{0xF0, 0xFE, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF8, 0xE1, 0xFA, 0xFB,
                                                    0xFC, 0xFF}));
    EXPECT_EQ(SimCmosRead(0x6E), 0);
    EXPECT_EQ(SimCmosRead(0x78), 0);
    EXPECT_EQ(ServiceStats().clearNv, 0u);

    // Request 0 is 0x20 and the last one is 0x24, so the work lies between them: 1 to 96 are the
    // NVRAM erases, and the other regions start at index 97.
    const std::vector<SimFlashRequest> served = Served();
    ASSERT_GT(served.size(), 100u);
    EXPECT_EQ(served.front().command, 0x20);
    EXPECT_EQ(served.back().command, 0x24);
    // The NVRAM regions are erased first, block by block.
    for (uint32_t i = 0; i < 96; ++i) {
        EXPECT_EQ(served[1 + i].command, 0x22);
        EXPECT_EQ(served[1 + i].offset, 0x01000000u + i * 0x1000);
        EXPECT_EQ(served[1 + i].count, 0x1000u);
    }
    // Then each region in turn, and last the four signature bytes without an erase.
    std::vector<std::string> order;
    size_t firstUsMainErase = 0, commit = 0;
    for (size_t i = 97; i + 1 < served.size(); ++i) {
        const SimFlashRequest& r = served[i];
        ASSERT_TRUE(r.command == 0x22 || r.command == 0x23) << i;
        // Consecutive requests for one region collapse into one entry. A region that is returned
        // to gets a second entry, which is how FV_US_MAIN comes to stand both first and last in
        // the expected list.
        if (order.empty() || order.back() != RegionAt(r.offset)) order.push_back(RegionAt(r.offset));
        if (firstUsMainErase == 0 && r.command == 0x22 && r.offset == AreaOf("FV_US_MAIN").offset) firstUsMainErase = i;
        const bool store = r.offset >= kRecordStore.offset && r.offset < kRecordStore.End();
        if (r.command == 0x23) {
            EXPECT_EQ(r.options, store ? 0x80000000u : 0u) << std::hex << r.offset;
        }
        EXPECT_EQ(r.status, 0) << i;
    }
    commit = served.size() - 2;
    EXPECT_EQ(served[commit].command, 0x23);
    EXPECT_EQ(served[commit].offset, kUsMainSignature);
    EXPECT_EQ(served[commit].count, 4u);
    EXPECT_EQ(order, (std::vector<std::string>{"FV_US_MAIN", "FV_BB", "FV_FSP_S", "FV_FSP_M", "FV_FSP_T",
                                               "FV_BB_AFTER_MEMORY_WRAPPER", "FV_DATA", "FV_US_MR_ROM", "FV_MAIN",
                                               "FV_BACKUP", "NVRAM_BACKUP", "NVRAM", "FV_US_MAIN"}));

    // While the regions are written the mark is up, and FV_US_MAIN has no signature from its first erase
    // to the commit.
    ASSERT_FALSE(steps_.empty());
    EXPECT_EQ(steps_.front().blockCount, 4053u) << "the flash run starts from the validation total";
    uint32_t previous = steps_.front().blockCount;
    for (const Step& s : steps_) {
        if (s.subFunction == 0x22 || s.subFunction == 0x23) {
            EXPECT_EQ(s.sequenceMark, 0x5A);
        }
        // With served as the count of finished requests, a value above firstUsMainErase means that
        // erase is done, and a value up to commit means the request at that index is still to
        // come. For an erase at index 97 the first step examined has served = 98.
        if (s.served > firstUsMainErase && s.served <= commit) {
            EXPECT_FALSE(s.usMainSigned) << s.served;
        }
        EXPECT_LE(s.blockCount, previous) << "without faults the counter only runs down";
        previous = s.blockCount;
    }
    const auto flash = Flash(0, 0x02000000);
    EXPECT_EQ(std::memcmp(flash.data() + kUsMainSignature, "_FVH", 4), 0);
    // The comparison is with the capsule and not with the image passed in, because Check rewrote
    // the record store inside the capsule and that merged store is what gets written.
    EXPECT_EQ(FirstDifference(flash, CapsuleImage(), 0, 0x02000000), kNoDifference);
    // The start value is not 0, so the expected 0 can only come from reading the variable.
    uint8_t ftm = 0xEE;
    uint32_t size = 1;
    ASSERT_EQ(SimGetVariableData("FTMActiveFlag", kFtmGuid, &ftm, &size, nullptr), 0);
    EXPECT_EQ(ftm, 0) << "FTMActiveFlag only with its flag";
}

TEST_F(Sequence, TheCommitWritesTheImagesOwnSignatureBytes) {
    // The image's FV_US_MAIN holds other bytes where the signature goes: those are held back and
    // committed, and the caller's buffer gets them back.
    std::vector<uint8_t> image = BoardImage();
    // One letter differs from the usual signature, so a commit that wrote a fixed _FVH would show
    // up here.
    std::memcpy(image.data() + kUsMainSignature, "XFVH", 4);
    UseImage(image);
    Record();
    ASSERT_EQ(CheckAndUpdate(), 0u) << Message();
    EXPECT_EQ(std::memcmp(Flash(kUsMainSignature, 4).data(), "XFVH", 4), 0);
    // The image starts 0x1000 bytes into the capsule, behind the capsule header, so image offsets
    // are shifted by that much. This looks at the caller's buffer, where the four bytes have to be
    // back after the run.
    EXPECT_EQ(std::memcmp(capsule_.data() + 0x1000 + kUsMainSignature, "XFVH", 4), 0);
    // Until the commit the bytes are blank in the flash; the commit writes them over the blank bytes.
    const auto commit = std::find_if(steps_.begin(), steps_.end(), [](const Step& s) {
        return s.subFunction == 0x23 && s.offset == kUsMainSignature && s.count == 4;
    });
    ASSERT_NE(commit, steps_.end());
    EXPECT_EQ(commit->signature, 0xFFFFFFFFu);
    // One write at the signature's offset and one erase of the region's first block: the commit
    // adds no second erase. It needs none, as programming can turn blank 0xFF bytes into any value
    // by clearing bits.
    EXPECT_EQ(Writes(kUsMainSignature), 1u);
    EXPECT_EQ(Erases(AreaOf("FV_US_MAIN").offset), 1u);
}

TEST_F(Sequence, AnIdenticalRegionCostsOneCallbackPerBlockAndOneMore) {
    std::vector<uint8_t> image = BoardImage();
    ChangeBlock(image, AreaOf("FV_MAIN").offset + 0x1000);
    UseImage(image);
    ASSERT_EQ(Check(), 0u);
    SimClearPortHistory(0x80);
    Record();
    ASSERT_EQ(Update(), 0u);
    // FV_BB (256 blocks) is identical: its callbacks are those after POST 0xF1, the third code.
    std::vector<uint32_t> counts;
    // postCodes counts the codes sent up to the step: 0xF0, 0xFE and 0xF1 make 3, and 0xF2 would
    // make it 4. That selects the callbacks of FV_BB without looking at offsets.
    for (const Step& s : steps_)
        if (s.postCodes == 3) counts.push_back(s.blockCount);
    ASSERT_EQ(counts.size(), 257u);
    // The counter falls by one for each of the 256 blocks and not for the extra callback, so 257
    // callbacks span a difference of 256.
    EXPECT_EQ(counts.front() - counts.back(), 256u);
    EXPECT_EQ(Erases(AreaOf("FV_BB").offset) + Erases(AreaOf("FV_BB").LastBlock()), 0u);
}

TEST_F(Sequence, TheCounterNeverRunsBelowZero) {
    std::vector<uint8_t> image = BoardImage();
    ChangeBlock(image, AreaOf("FV_MAIN").offset + 0x1000);
    UseImage(image);
    ASSERT_EQ(Check(), 0u);
    BlockCount() = 0;  // an updater that cleared the total
    SimClearPortHistory(0x80);
    Record();
    ASSERT_EQ(Update(), 0u);
    // A plain decrement at 0 would wrap to 0xFFFFFFFF; the counter has to stay at 0 through the
    // whole run.
    for (const Step& s : steps_) ASSERT_EQ(s.blockCount, 0u);
    uint32_t fvBbCallbacks = 0;
    for (const Step& s : steps_) fvBbCallbacks += s.postCodes == 3;
    EXPECT_EQ(fvBbCallbacks, 1u) << "with too few blocks left, an identical region gives its last callback only";
    EXPECT_EQ(FirstDifference(Flash(0, 0x02000000), CapsuleImage(), 0, 0x02000000), kNoDifference);
}

TEST_F(Sequence, PartialUpdatesWriteOnlyWhatTheirFlagsAskFor) {
    std::vector<uint8_t> image = BoardImage();
    for (const char* name : {"NVRAM", "FV_MAIN", "FV_BB", "FV_BACKUP"}) ChangeBlock(image, AreaOf(name).offset + 0x1000);
    ChangeBlock(image, AreaOf("FV_US_MAIN").offset + 0x5000);
    // The BSA_ block starts at 0x1800 with a 4-byte tag and a 4-byte length, so its first data
    // byte is at 0x1808. Flipping one data byte keeps the length equal, which is a condition for
    // the carry-over.
    const uint32_t bsaData = AreaOf("FV_US_MAIN").offset + 0x1808;
    image[bsaData] ^= 0xFF;  // BSA_ data of the same length
    const Area usMain = AreaOf("FV_US_MAIN"), nvram = AreaOf("NVRAM"), backup = AreaOf("NVRAM_BACKUP");
    const Area fvMain = AreaOf("FV_MAIN"), fvBb = AreaOf("FV_BB"), fvBackup = AreaOf("FV_BACKUP");
    const struct {
        const char* what;
        uint32_t flags;
        std::vector<uint8_t> post;
        uint32_t clearNv;      // in the flash run
        // The record store alone costs 2 requests, as the plain partial case shows. NVRAM adds 2
        // to that and FV_US_MAIN adds 4. A full run begins with the 96 single-block erases of the
        // NVRAM regions.
        uint32_t eraseRequests;
        bool usMainWritten, nvramWritten, storeMerged;
    } cases[] = {
        {"UPD_PARTIAL", 0x100, {0xF0, 0xE1, 0xFF}, 0, 2, false, false, true},
        {"UPD_PARTIAL | UPD_CLEAR_NVRAM", 0x100 | 0x800, {0xF0, 0xE1, 0xFA, 0xFB, 0xFF}, 1, 2 + 2, false, true, true},
        {"UPD_PARTIAL | UPD_REPLACE_US_MAIN", 0x100 | 0x1000, {0xF0, 0xFE, 0xE1, 0xFC, 0xFF}, 0, 4 + 2, true, false, true},
        {"UPD_WRITE_FV_BACKUP", 0x400, {0xF0, 0xFE, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF8, 0xE2, 0xFA, 0xFB, 0xFC, 0xFF},
         0, 96 + 3 + 2 + 2 + 2 + 4 + 4, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        UseImage(image);
        const std::vector<uint8_t> before = Flash(0, 0x02000000);
        ASSERT_EQ(Check(c.flags), 0u) << Message();
        SimClearPortHistory(0x80);
        // The statistics are read after Check, because a validation run with 0x800 sends a ClearNV
        // of its own. The differences then cover the flash run alone.
        const SimFlashServiceStats s0 = ServiceStats();
        ASSERT_EQ(Update(c.flags), 0u) << Message();
        EXPECT_EQ(BlockCount(), 0u);
        EXPECT_EQ(Message(), "BIOS update successfully completed. ");
        EXPECT_EQ(History(0x80), c.post);
        const SimFlashServiceStats s1 = ServiceStats();
        EXPECT_EQ(s1.clearNv - s0.clearNv, c.clearNv);
        EXPECT_EQ(s1.erases - s0.erases, c.eraseRequests);

        const std::vector<uint8_t> after = Flash(0, 0x02000000);
        // The capsule as the runs left it, with whatever BSA_ data and record store were merged
        // in. It is the reference for regions the module prepares, while image, still as the test
        // built it, is the reference for regions written unchanged.
        const std::vector<uint8_t> written = CapsuleImage();
        const bool full = (c.flags & 0x100) == 0;
        EXPECT_TRUE(Same(after, c.usMainWritten ? written : before, usMain));
        // The BSA_ data is the board's unless FV_US_MAIN is replaced.
        EXPECT_EQ(after[bsaData], (c.flags & 0x1000) ? image[bsaData] : before[bsaData]);
        EXPECT_TRUE(Same(after, c.nvramWritten ? image : before, nvram));
        EXPECT_TRUE(Same(after, before, backup)) << "identical in image and flash";
        EXPECT_TRUE(Same(after, full ? image : before, fvMain));
        EXPECT_TRUE(Same(after, full ? image : before, fvBb));
        if (c.storeMerged) {
            EXPECT_TRUE(Same(after, written, kRecordStore));
            EXPECT_FALSE(Same(after, image, kRecordStore)) << "the board's records are kept";
            // The changed block of FV_BACKUP, at 0x1000, lies inside these 0x4000 bytes, so
            // writing the region would be noticed.
            EXPECT_TRUE(Same(after, before, Area{fvBackup.offset, 0x4000})) << "FV_BACKUP itself is not written";
        } else {
            EXPECT_TRUE(Same(after, image, fvBackup)) << "FV_BACKUP as the image has it";
        }
    }
}

TEST_F(Sequence, BsaDataIsCarriedOverOnlyWhenBothBlocksAreWholeAndAsLong) {
    const Area usMain = AreaOf("FV_US_MAIN");
    const uint32_t bsa = usMain.offset + 0x1800;  // the board's "BSA_" with 0x40 bytes
    auto setLength = [](std::vector<uint8_t>& b, uint32_t at, uint32_t length) { std::memcpy(b.data() + at + 4, &length, 4); };
    // Changes each data byte behind the 8-byte head, so that data carried over from the flash can
    // be told from the image's own.
    auto changeData = [](std::vector<uint8_t>& b, uint32_t at, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i) b[at + 8 + i] ^= 0x3C;
    };
    const std::vector<uint8_t>& board = BoardImage();

    sim::image::ImageOptions moved = sim::image::DefaultImage();
    moved.bsaOffset = 0x2000;
    const std::vector<uint8_t> movedImage = sim::image::BuildBiosImage(moved);

    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t flashLength;  // written into the flash's length word (0: as it is)
        uint32_t flags;
        uint32_t dataAt, dataLength;  // where the image keeps its BSA_ data
        bool carried;
    };
    std::vector<Case> cases;
    cases.push_back({"same length", board, 0, 0, bsa + 8, 0x40, true});
    changeData(cases.back().image, bsa, 0x40);
    cases.push_back({"another length", board, 0, 0, bsa + 8, 0x20, false});
    setLength(cases.back().image, bsa, 0x20);
    changeData(cases.back().image, bsa, 0x20);
    cases.push_back({"UPD_REPLACE_US_MAIN", board, 0, 0x1000, bsa + 8, 0x40, false});
    changeData(cases.back().image, bsa, 0x40);
    cases.push_back({"at another place in the image", movedImage, 0, 0, usMain.offset + 0x2008, 0x40, true});
    // Equal lengths that run past the region: nothing is copied, nothing outside the blocks is read.
    cases.push_back({"lengths running past the region", board, 0x3F000, 0, bsa + 8, 0x40, false});
    // The region is 64 blocks, 0x40000 bytes, and 0x1800 + 8 + 0x3F000 gives 0x40808, past its
    // end. The flash gets the same length, so the bound and not a mismatch is what has to stop the
    // copy.
    setLength(cases.back().image, bsa, 0x3F000);
    changeData(cases.back().image, bsa, 0x40);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        if (c.flashLength != 0) PatchFlash(bsa + 4, &c.flashLength, 4);
        // Read before the update, to keep the old contents for the comparison. 0x40 is the longest
        // dataLength in the table, so the prefix taken below stays in range.
        const std::vector<uint8_t> flashData = Flash(bsa + 8, 0x40);
        UseImage(c.image);
        ASSERT_EQ(CheckAndUpdate(c.flags), 0u) << Message();
        const std::vector<uint8_t> data = Flash(c.dataAt, c.dataLength);
        const std::vector<uint8_t> imageData(c.image.begin() + c.dataAt, c.image.begin() + c.dataAt + c.dataLength);
        if (c.carried) EXPECT_EQ(data, std::vector<uint8_t>(flashData.begin(), flashData.begin() + c.dataLength));
        else EXPECT_EQ(data, imageData);
        // Everything else of the region as the image has it.
        std::vector<uint8_t> expected(c.image.begin() + usMain.offset, c.image.begin() + usMain.End());
        // The data bytes are judged above, so they go into the expected region as found. What is
        // left to compare is the rest, including tag and length, which come from the image.
        std::copy(data.begin(), data.end(), expected.begin() + (c.dataAt - usMain.offset));
        EXPECT_TRUE(Flash(usMain.offset, usMain.size) == expected);
    }
}

struct StoreCase {
    const char* what;
    std::vector<sim::image::Record> flash, image;
    std::vector<sim::image::Record> merged;  // empty: not prepared
    const char* flashHeader = "$RSH\x07\0\0\0";  // 8 bytes; by default a store's header with the board's own word
    bool imageHeader = false;                    // the merge takes the image's header in place of the flash's
};

// The parameter type takes four letters and the terminator, so a tag of another length does not
// compile. Copying the bytes keeps them in the order in which they lie in the store.
uint32_t Tag(const char (&t)[5]) {
    uint32_t v;
    std::memcpy(&v, t, 4);
    return v;
}

TEST_F(Sequence, RecordStoreKeepsTheBoardsRecordsAndTakesTheImagesSicf) {
    using sim::image::Record;
    const uint32_t sicf = sim::image::kTagSicf;
    const Record a{Tag("AAAA"), std::vector<uint8_t>(5, 0x41)}, b{Tag("BBBB"), std::vector<uint8_t>(9, 0x42)};
    const Record c{Tag("CCCC"), std::vector<uint8_t>(3, 0x43)};
    const Record s1{sicf, std::vector<uint8_t>(20, 0x11)}, s2{sicf, std::vector<uint8_t>(24, 0x22)};
    const Record big{Tag("BIGR"), std::vector<uint8_t>(0x3F00, 0x44)};
    const Record bigSicf{sicf, std::vector<uint8_t>(0x200, 0x55)};
    const std::vector<StoreCase> cases = {
        {"A, S1, B with the image's S2", {a, s1, b}, {c, s2}, {a, b, s2}},
        {"image without SICF", {a, s1, b}, {c}, {}},
        {"merged store too large for the area", {a, big}, {bigSicf}, {}},
        // A header that is not a store's (its block erased, or cut off while it was written) is never
        // copied: the image's header, and the flash's records as far as they are whole.
        {"erased header", {a, s1, b}, {c, s2}, {a, b, s2}, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", true},
        {"header of half its bits", {a, b}, {s2}, {a, b, s2}, "$RS\0\x01\0\0\0", true},
        {"erased store", {}, {c, s2}, {s2}, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        std::vector<uint8_t> flash = BoardImage();
        sim::image::WriteRecordStore(flash, k.flash);
        std::memcpy(flash.data() + kRecordStore.offset, k.flashHeader, 8);
        if (k.flash.empty()) std::fill_n(flash.begin() + kRecordStore.offset, kRecordStore.size, uint8_t{0xFF});
        PatchFlash(kRecordStore.offset, flash.data() + kRecordStore.offset, kRecordStore.size);
        std::vector<uint8_t> image = BoardImage();
        sim::image::WriteRecordStore(image, k.image);
        UseImage(image);

        ASSERT_EQ(Check(), 0u) << Message();
        const uint8_t* store = capsule_.data() + 0x1000 + kRecordStore.offset;
        if (k.merged.empty()) {
            EXPECT_EQ(BlockCount(), 4049u);
            EXPECT_EQ(std::memcmp(store, image.data() + kRecordStore.offset, kRecordStore.size), 0);
        } else {
            EXPECT_EQ(BlockCount(), 4053u);
            EXPECT_EQ(std::memcmp(store, (k.imageHeader ? image : flash).data() + kRecordStore.offset, 8), 0)
                << (k.imageHeader ? "the image's header" : "the flash's header");
            const auto records = StoreRecords(store);
            ASSERT_EQ(records.size(), k.merged.size());
            uint32_t end = 8;
            for (size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(records[i].tag, k.merged[i].tag) << i;
                EXPECT_EQ(records[i].data, k.merged[i].data) << i;
                end += 8 + ((static_cast<uint32_t>(records[i].data.size()) + 3) & ~3u);
            }
            EXPECT_TRUE(std::all_of(store + end, store + kRecordStore.size, [](uint8_t v) { return v == 0xFF; }));
        }
        ASSERT_EQ(Update(), 0u) << Message();
        EXPECT_EQ(Message(), k.imageHeader ? "BIOS update successfully completed. The record store had no valid header: "
                                             "the image's header was written with the board's whole records."
                                           : "BIOS update successfully completed. ");
        const std::vector<uint8_t> after = Flash(kRecordStore.offset, kRecordStore.size);
        if (k.merged.empty())
            EXPECT_TRUE(std::equal(after.begin(), after.end(), flash.begin() + kRecordStore.offset)) << "kept as it is";
        else
            EXPECT_EQ(std::memcmp(after.data(), store, kRecordStore.size), 0);
    }
}

TEST_F(Sequence, RecordWalksEndAtARecordRunningPastTheArea) {
    using sim::image::Record;
    const uint32_t sicf = sim::image::kTagSicf;
    const Record a{Tag("AAAA"), std::vector<uint8_t>(5, 0x41)}, b{Tag("BBBB"), std::vector<uint8_t>(9, 0x42)};
    const Record s2{sicf, std::vector<uint8_t>(24, 0x22)};
    // The record after A claims 0x5000 bytes: the flash's walk ends there, B is not reached.
    std::vector<uint8_t> flash = BoardImage();
    sim::image::WriteRecordStore(flash, {a, Record{Tag("LONG"), std::vector<uint8_t>(4, 0)}, b});
    const uint32_t longLength = 0x5000;
    // Header 8, record A 16, then 4 bytes of tag lead to the length word of LONG. It is patched
    // after the store is built, so B is present in the flash and only the claimed length keeps the
    // walk from it.
    std::memcpy(flash.data() + kRecordStore.offset + 8 + 16 + 4, &longLength, 4);
    PatchFlash(kRecordStore.offset, flash.data() + kRecordStore.offset, kRecordStore.size);
    std::vector<uint8_t> image = BoardImage();
    sim::image::WriteRecordStore(image, {s2});
    UseImage(image);
    ASSERT_EQ(Check(), 0u);
    const auto records = StoreRecords(capsule_.data() + 0x1000 + kRecordStore.offset);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].tag, a.tag);
    EXPECT_EQ(records[1].tag, sicf);

    // An image whose SICF record runs past the area has none to give: the store is not prepared.
    std::vector<uint8_t> image2 = BoardImage();
    sim::image::WriteRecordStore(image2, {s2});
    std::memcpy(image2.data() + kRecordStore.offset + 8 + 4, &longLength, 4);
    UseImage(image2);
    ASSERT_EQ(Check(), 0u);
    EXPECT_EQ(BlockCount(), 4049u);
}

// A failed erase leaves the old bytes, and the write over them can only clear bits: what the block
// then holds differs from the image where the old bytes had a 0 and the image a 1. The verification
// of a range's first block leaves out the firmware-volume header, so a difference only there is not
// tried again.
TEST_F(Sequence, VerificationLeavesOutTheFirstBlocksVolumeHeader) {
    const Area fvMain = AreaOf("FV_MAIN");  // header 0x48 bytes and a 0x14-byte extended header: 116 left out
    const struct {
        const char* what;
        uint32_t changedByte;
        uint16_t headerLength;  // written into the image's header (0: as built)
        bool signature;
        // Passes are erase and write rounds of the first block: 1 when the verification accepts
        // the result, 2 when it sees the difference and tries again.
        uint32_t passes;
    } cases[] = {
        {"difference inside the left-out part", 100, 0, true, 1},
        {"difference at the first compared byte", 116, 0, true, 2},
        {"header not shorter than the block: nothing compared", 2000, 0xFFF0, true, 1},
        {"no volume in the block: everything compared", 100, 0, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        std::vector<uint8_t> image = BoardImage();
        const uint32_t at = fvMain.offset + c.changedByte;
        // The inverted byte has no set bit in common with the old one, so a write over the
        // unerased byte leaves 0: for example, old 0x5A and new 0xA5 give 0x5A & 0xA5 = 0x00.
        image[at] = static_cast<uint8_t>(~image[at]);
        if (c.headerLength) std::memcpy(image.data() + fvMain.offset + 48, &c.headerLength, 2);
        if (!c.signature) std::memcpy(image.data() + fvMain.offset + 40, "_FVX", 4);
        UseImage(image);
        ASSERT_EQ(Check(), 0u);
        bool armed = false;
        // The erase fault is armed from the callback for the first erase of this block, so erases
        // of earlier regions are not hit. The armed flag lets it happen once per case, and the
        // erase of a second pass succeeds.
        sim::Board::Instance().SetSegmentListener([&](uint32_t, const KesmoSegmentRecord& r) {
            if (!armed && r.subFunction == 0x22 && r.flashOffset == fvMain.offset) {
                armed = true;
                sim::Board::Instance().Faults().Arm(sim::FaultKind::FlashEraseFailure, 0, 1);
            }
        });
        ASSERT_EQ(Update(), 0u) << Message();
        EXPECT_TRUE(armed);
        EXPECT_EQ(Erases(fvMain.offset), c.passes);
        EXPECT_EQ(Writes(fvMain.offset), c.passes);
        const uint8_t held = Flash(at, 1)[0];
        if (c.passes == 1) EXPECT_NE(held, image[at]) << "the header difference stays";
        else EXPECT_EQ(held, image[at]);
    }
}

}  // namespace
