// Flash runs on a board that misbehaves: erase and write requests that fail
// or report success without landing, a block that never takes, signature
// bytes that do not read back, and power cut after the n-th flash request
// followed by a second update once the board is up again.
#include <algorithm>
#include <cstring>
#include <set>

#include "update_fixture.h"

namespace {

using namespace update_test;

uint8_t FtmActiveFlag() {
    uint8_t v = 0xEE;
    uint32_t size = 1;
    EXPECT_EQ(SimGetVariableData("FTMActiveFlag", kFtmGuid, &v, &size, nullptr), 0);
    return v;
}

class Faults : public FlashRun {
protected:
    // The board image with one block of FV_MAIN changed.
    void SetUp() override {
        FlashRun::SetUp();
        image_ = BoardImage();
        ChangeBlock(image_, kBlock);
        UseImage(image_);
    }
    // Arms `count` faults of `kind` as the module announces the request of `sub` at `offset`.
    void ArmAt(uint8_t sub, uint32_t offset, sim::FaultKind kind, uint32_t count) {
        sim::Board::Instance().SetSegmentListener([=, armed = false](uint32_t, const KesmoSegmentRecord& r) mutable {
            if (!armed && r.subFunction == sub && r.flashOffset == offset) {
                armed = true;
                sim::Board::Instance().Faults().Arm(kind, 0, count);
            }
        });
    }
    uint32_t Marks(uint8_t code) {
        const auto h = History(0x80);
        return static_cast<uint32_t>(std::count(h.begin(), h.end(), code));
    }

    static constexpr uint32_t kBlock = 0x012D0000 + 0x1000;  // FV_MAIN, its second block
    std::vector<uint8_t> image_;
};

TEST_F(Faults, FailedAndLyingRequestsAreCaughtAndTriedAgain) {
    const struct {
        const char* what;
        sim::FaultKind kind;
        uint8_t sub;
        uint32_t times;
        uint8_t mark;  // POST code each failed request leaves (0: none, the request said it succeeded)
    } cases[] = {
        {"erase fails", sim::FaultKind::FlashEraseFailure, 0x22, 1, 0xCC},
        {"write fails", sim::FaultKind::FlashWriteFailure, 0x23, 1, 0xDD},
        {"write lands half and says it succeeded", sim::FaultKind::FlashPartialWrite, 0x23, 1, 0},
        {"write fails 20 times", sim::FaultKind::FlashWriteFailure, 0x23, 20, 0xDD},
        {"read-back of the write shows a bit flipped", sim::FaultKind::FlashReadBitFlip, 0x23, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        UseImage(image_);
        ASSERT_EQ(Check(0x8000), 0u);
        SimClearPortHistory(0x80);
        ArmAt(c.sub, kBlock, c.kind, c.times);
        ASSERT_EQ(Update(0x8000), 0u) << Message();
        EXPECT_EQ(Message(), "BIOS update successfully completed. ");
        EXPECT_EQ(Erases(kBlock), c.times + 1);
        EXPECT_EQ(Writes(kBlock), c.times + 1);
        EXPECT_EQ(Marks(0xCC), c.mark == 0xCC ? c.times : 0u);
        EXPECT_EQ(Marks(0xDD), c.mark == 0xDD ? c.times : 0u);
        EXPECT_EQ(BlockCount(), 0u);
        EXPECT_EQ(FirstDifference(Flash(0, 0x02000000), CapsuleImage(), 0, 0x02000000), kNoDifference);
        EXPECT_EQ(FtmActiveFlag(), 1) << "a successful update with UPD_SET_FTM_FLAG sets it";
    }
}

TEST_F(Faults, ABlockThatNeverTakesIsLeftAfter21PassesAndTheUpdateFails) {
    ASSERT_EQ(Check(0x8000), 0u);
    SimClearPortHistory(0x80);
    ArmAt(0x23, kBlock, sim::FaultKind::FlashWriteFailure, 21);
    EXPECT_EQ(Update(0x8000), 0x80001003u);
    EXPECT_EQ(Message(), "Flash verification failed.");
    EXPECT_EQ(Erases(kBlock), 21u);
    EXPECT_EQ(Writes(kBlock), 21u);
    EXPECT_EQ(Marks(0xDD), 21u);
    // The sequence still ran to its end: the rest written, the signature committed, the marks down.
    EXPECT_EQ(History(0x80).back(), 0xFF);
    EXPECT_EQ(SimCmosRead(0x6E), 0);
    EXPECT_EQ(BlockCount(), 0u);
    const auto flash = Flash(0, 0x02000000);
    const auto written = CapsuleImage();
    EXPECT_EQ(FirstDifference(flash, written, 0, kBlock), kNoDifference);
    EXPECT_EQ(FirstDifference(flash, written, kBlock + 0x1000, 0x02000000), kNoDifference);
    EXPECT_NE(FirstDifference(flash, written, kBlock, kBlock + 0x1000), kNoDifference);
    EXPECT_EQ(FtmActiveFlag(), 0) << "not after a failed update";
}

TEST_F(Faults, ASignatureThatDoesNotReadBackFailsTheUpdate) {
    ASSERT_EQ(Check(0x8000), 0u);
    ArmAt(0x23, kUsMainSignature, sim::FaultKind::FlashWriteFailure, 1);
    EXPECT_EQ(Update(0x8000), 0x80001003u);
    EXPECT_EQ(Message(), "Flash verification failed.");
    EXPECT_NE(std::memcmp(Flash(kUsMainSignature, 4).data(), "_FVH", 4), 0);
    EXPECT_EQ(FtmActiveFlag(), 0);
}

// Power cut after the n-th flash request of an update, for n across the whole update. The image changes
// FV_US_MAIN, FV_DATA and FV_MAIN (not FV_BB, whose last block holds the boot identity block) and brings
// BSA_ data of its own.
class PowerCut : public FlashRun {
protected:
    void SetUp() override {
        FlashRun::SetUp();
        image_ = BoardImage();
        ChangeBlock(image_, AreaOf("FV_US_MAIN").offset + 0xA000);
        ChangeBlock(image_, AreaOf("FV_DATA").offset + 0x3000);
        ChangeBlock(image_, AreaOf("FV_MAIN").offset + 0x7000);
        for (uint32_t i = 0; i < 0x40; ++i) image_[kBsaData + i] ^= 0x77;
    }
    void FreshBoard() {
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        UseImage(image_);
    }
    static bool Signed(const std::vector<uint8_t>& flash) {
        return std::memcmp(flash.data() + kUsMainSignature, "_FVH", 4) == 0;
    }

    static constexpr uint32_t kBsaData = 0x01290000 + 0x1808;
    std::vector<uint8_t> image_;
};

TEST_F(PowerCut, NothingIsLostAndASecondUpdateFinishesTheJob) {
    // An uninterrupted update first, to know the requests: the first erase of FV_US_MAIN and the commit.
    FreshBoard();
    ASSERT_EQ(CheckAndUpdate(), 0u);
    const std::vector<SimFlashRequest> served = Served();
    const uint32_t total = static_cast<uint32_t>(served.size());
    uint32_t usMainErase = 0, storeErase = 0, commit = 0;  // request numbers, from 1
    for (uint32_t i = 0; i < total; ++i) {
        if (!usMainErase && served[i].command == 0x22 && served[i].offset == AreaOf("FV_US_MAIN").offset) usMainErase = i + 1;
        if (served[i].command == 0x22 && served[i].offset == kRecordStore.offset) storeErase = i + 1;
        if (served[i].command == 0x23 && served[i].offset == kUsMainSignature) commit = i + 1;
    }
    ASSERT_GT(usMainErase, 0u);
    ASSERT_GT(storeErase, usMainErase);
    ASSERT_GT(commit, storeErase);
    ASSERT_EQ(commit, total - 1) << "only the end request follows the commit";

    std::set<uint32_t> cuts = {0,          1,          2,           50,         96,         97,
                               usMainErase - 1, usMainErase, usMainErase + 1, storeErase - 1, storeErase,
                               storeErase + 1,  commit - 1,  commit};
    for (uint32_t n = 0; n < total; n += total / 16) cuts.insert(n);

    // Outside the areas an update writes nothing may change.
    std::vector<Area> outside;
    uint32_t from = 0;
    std::vector<Area> written;
    for (const char* name : kWrittenRegions)
        if (std::string(name) != "FV_BACKUP") written.push_back(AreaOf(name));
    written.push_back(kRecordStore);
    std::sort(written.begin(), written.end(), [](Area a, Area b) { return a.offset < b.offset; });
    for (const Area& w : written) {
        if (w.offset > from) outside.push_back({from, w.offset - from});
        from = w.End();
    }
    if (from < 0x02000000) outside.push_back({from, 0x02000000 - from});

    uint32_t lostRecords = 0, lostBsa = 0;
    for (const uint32_t n : cuts) {
        SCOPED_TRACE(::testing::Message() << "power cut after request " << n << " of " << total);
        FreshBoard();
        const std::vector<uint8_t> original = Flash(0, 0x02000000);
        ASSERT_EQ(Check(), 0u);
        sim::Board::Instance().Faults().Arm(sim::FaultKind::PowerCut, n, 1);
        const uint32_t r = Update();
        const std::vector<uint8_t> cut = Flash(0, 0x02000000);

        EXPECT_EQ(SimCmosRead(0x6E), 0x5A) << "the mark stays up";
        const bool unsignedWindow = n >= usMainErase && n < commit;
        EXPECT_EQ(Signed(cut), !unsignedWindow);
        if (unsignedWindow) {
            EXPECT_EQ(r, 0x80001003u) << "a cut update is not reported as done";
        }
        for (const Area& o : outside)
            EXPECT_EQ(FirstDifference(cut, original, o.offset, o.End()), kNoDifference) << std::hex << o.offset;

        // The board comes up again; the updater runs once more from the capsule file.
        Unload();
        SimPowerCycle();
        Load();
        CallerId() = 0x0100;
        UseImage(image_);
        ASSERT_EQ(CheckAndUpdate(), 0u) << Message();
        const std::vector<uint8_t> after = Flash(0, 0x02000000);
        const std::vector<uint8_t> wrote = CapsuleImage();
        EXPECT_EQ(FirstDifference(after, wrote, 0, 0x02000000), kNoDifference);
        EXPECT_TRUE(Signed(after));
        // What the second update wrote is the image, apart from the BSA_ data and the record store it kept
        // from the flash as it found it.
        EXPECT_EQ(FirstDifference(wrote, image_, 0, kRecordStore.offset), kNoDifference);
        EXPECT_EQ(FirstDifference(wrote, image_, kRecordStore.End(), kBsaData), kNoDifference);
        EXPECT_EQ(FirstDifference(wrote, image_, kBsaData + 0x40, 0x02000000), kNoDifference);
        const bool bsaWhole = std::memcmp(cut.data() + kBsaData - 8, image_.data() + kBsaData - 8, 8) == 0;
        EXPECT_EQ(std::memcmp(after.data() + kBsaData, (bsaWhole ? cut : image_).data() + kBsaData, 0x40), 0);
        std::vector<StoreRecord> kept;
        for (const auto& rec : StoreRecords(cut.data() + kRecordStore.offset))
            if (rec.tag != sim::image::kTagSicf) kept.push_back(rec);
        const auto records = StoreRecords(after.data() + kRecordStore.offset);
        ASSERT_EQ(records.size(), kept.size() + 1);
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(records[i].data, kept[i].data);
        EXPECT_EQ(records.back().tag, sim::image::kTagSicf);
        EXPECT_EQ(records.back().data, StoreRecords(image_.data() + kRecordStore.offset)[1].data);
        // The board's own records survive a cut anywhere but between the erase of the store's first block
        // and its rewrite; the BSA_ data everywhere, as its block holds the image's after the carry-over
        // and is not rewritten.
        const bool recordsLost = kept.size() != 2;
        EXPECT_EQ(recordsLost, n == storeErase);
        lostRecords += recordsLost;
        const bool bsaLost = std::memcmp(after.data() + kBsaData, original.data() + kBsaData, 0x40) != 0;
        EXPECT_FALSE(bsaLost);
        lostBsa += bsaLost;
    }
    std::printf("power cuts at %zu points of %u requests: board records lost %u times, BSA_ data %u times\n",
                cuts.size(), total, lostRecords, lostBsa);
}

}  // namespace
