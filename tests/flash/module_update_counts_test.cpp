// What a flash run costs on the board: erase and program requests, blocks
// the chip erased and programmed, and the virtual time, for images that
// differ from the flash in k blocks. Only the differing blocks are erased and
// written, plus the last block of each range written (and the NVRAM regions,
// which a full update erases first and then writes where the image holds
// data); identical regions are passed over whole.
#include <cstdio>

#include "update_fixture.h"

namespace {

using namespace update_test;

struct Cost {
    uint32_t eraseRequests, writeRequests;
    uint64_t blocksErased, blocksProgrammed, smis, virtualUs;
};

class FlashRunCost : public FlashRun {
protected:
    Cost Run(const std::vector<uint8_t>& image) {
        Unload();
        EXPECT_EQ(SimSelectBoard(BoardName()), 0);
        Load();
        CallerId() = 0x0100;
        UseImage(image);
        EXPECT_EQ(Check(), 0u) << Message();
        SimResetCounters();
        const SimFlashServiceStats before = ServiceStats();
        const uint64_t start = SimVirtualTimeUs();
        EXPECT_EQ(Update(), 0u) << Message();
        const SimFlashServiceStats after = ServiceStats();
        // Everything the run wrote landed.
        EXPECT_EQ(FirstDifference(Flash(0, 0x02000000), CapsuleImage(), 0, 0x02000000), kNoDifference);
        return {after.erases - before.erases, after.writes - before.writes, Counter(sim::Counter::FlashErase),
                Counter(sim::Counter::FlashProgram), Counter(sim::Counter::Smi), SimVirtualTimeUs() - start};
    }
};

TEST_F(FlashRunCost, OnlyDifferingBlocksAndTheLastOfEachRangeAreWritten) {
    const std::vector<uint8_t>& board = BoardImage();
    std::vector<uint8_t> one = board;
    ChangeBlock(one, AreaOf("FV_MAIN").offset + 0x1000);

    // 100 blocks over the eight regions between FV_US_MAIN and the record store, none a region's last.
    std::vector<uint8_t> hundred = board;
    uint32_t changed = 0;
    for (const char* name : {"FV_BB", "FV_FSP_S", "FV_FSP_M", "FV_FSP_T", "FV_BB_AFTER_MEMORY_WRAPPER", "FV_DATA",
                             "FV_US_MR_ROM", "FV_MAIN"}) {
        const uint32_t blocks = std::string(name) == "FV_MAIN" ? 16 : 12;
        for (uint32_t b = 1; b <= blocks; ++b, ++changed) ChangeBlock(hundred, AreaOf(name).offset + b * 0x1000);
    }
    ASSERT_EQ(changed, 100u);

    // Every block of every region written.
    std::vector<uint8_t> full = board;
    for (const char* name : kWrittenRegions) {
        if (std::string(name) == "FV_BACKUP") continue;  // only its record store is written, merged
        const Area a = AreaOf(name);
        for (uint32_t at = a.offset; at < a.End(); at += 0x1000) ChangeBlock(full, at);
    }

    // Always, with the image equal to the flash: the 96 blocks of the initial NVRAM erase; FV_US_MAIN's
    // first block (its signature held back) and last block; the merged record store's first and last
    // block; in each NVRAM region the three blocks that hold data and the last; the signature commit.
    const struct {
        const char* what;
        const std::vector<uint8_t>* image;
        uint32_t erases, writes;
    } cases[] = {
        {"k = 0", &board, 96 + 2 + 2 + 4 + 4, 2 + 2 + 4 + 4 + 1},
        {"k = 1 (FV_MAIN)", &one, 108 + 2, 13 + 2},
        {"k = 100 over 8 regions", &hundred, 108 + 100 + 8, 13 + 100 + 8},
        {"every block", &full, 96 + 3952 + 2 + 96, 3952 + 2 + 96 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Cost cost = Run(*c.image);
        EXPECT_EQ(cost.eraseRequests, c.erases);
        EXPECT_EQ(cost.writeRequests, c.writes);
        EXPECT_EQ(cost.blocksErased, c.erases) << "each erase request is one 4 KiB block";
        EXPECT_EQ(cost.blocksProgrammed, c.writes);
        std::printf("flash run, %-24s erase requests %4u, write requests %4u, SMIs %5llu, virtual time %.3f s\n",
                    c.what, cost.eraseRequests, cost.writeRequests, static_cast<unsigned long long>(cost.smis),
                    static_cast<double>(cost.virtualUs) / 1e6);
    }
}

TEST_F(FlashRunCost, ASecondRunOverTheSameImageWritesOnlyWhatMustBeWritten) {
    std::vector<uint8_t> one = BoardImage();
    ChangeBlock(one, AreaOf("FV_MAIN").offset + 0x1000);
    UseImage(one);
    ASSERT_EQ(CheckAndUpdate(), 0u);
    // The flash now holds the image and the merged store; the same capsule again.
    SimResetCounters();
    ASSERT_EQ(CheckAndUpdate(), 0u);
    const Area usMain = AreaOf("FV_US_MAIN");
    // FV_US_MAIN's first block goes without its signature; the last blocks of the written ranges.
    EXPECT_EQ(Counter(sim::Counter::FlashErase), 96u + 2 + 1 + 4 + 4);
    EXPECT_EQ(Erases(usMain.offset), 2u);  // once per flash run
    EXPECT_EQ(Erases(usMain.LastBlock()), 2u);
    EXPECT_EQ(Erases(kRecordStore.LastBlock()), 2u);
    EXPECT_EQ(Erases(kRecordStore.offset), 1u) << "the store's first block already held the merged store";
    EXPECT_EQ(Erases(AreaOf("FV_MAIN").offset + 0x1000), 1u) << "FV_MAIN is passed over the second time";
}

}  // namespace
