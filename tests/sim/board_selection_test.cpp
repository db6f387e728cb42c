// Its own program: the first selection of a process must build exactly one board.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/core/board.h"
#include "sim/control.h"
#include "sim/chipset/memory_map.h"

TEST(BoardSelection, NamingBuildsNothingAndEachSelectionBuildsOneBoard) {
    ASSERT_EQ(sim::Board::BuildCount(), 0u) << "nothing is built before the board is used";
    EXPECT_STREQ(SimBoardName(), "k900b");
    EXPECT_STREQ(SimBoardNameAt(0), SimBoardName()) << "the default board leads the profile table";
    EXPECT_EQ(SimSelectBoard("no-such-board"), -1);
    EXPECT_EQ(sim::Board::BuildCount(), 0u) << "asking for names and refusing one builds nothing";

    ASSERT_EQ(SimSelectBoard("k900b-no-igd"), 0);
    EXPECT_EQ(sim::Board::BuildCount(), 1u) << "the first selection builds its board, and only it";
    EXPECT_STREQ(SimBoardName(), "k900b-no-igd");
    EXPECT_EQ(SimSelectBoard("nope"), -1);
    EXPECT_STREQ(SimBoardName(), "k900b-no-igd") << "a refused name keeps the board";
    EXPECT_EQ(sim::Board::BuildCount(), 1u);

    SimResetBoard();
    EXPECT_EQ(sim::Board::BuildCount(), 2u);
    EXPECT_STREQ(SimBoardName(), "k900b-no-igd");
    ASSERT_EQ(SimSelectBoard("k900b"), 0);
    EXPECT_EQ(sim::Board::BuildCount(), 3u);
}

// A rebuilt board's memory holds nothing of the board before it, though the
// large regions' blocks are kept from one board for the next: the first and
// last bytes of each region and a byte inside a page in between read as on
// the first board after the board before wrote them.
TEST(BoardSelection, ARebuiltBoardsMemoryReadsAsAtPowerOn) {
    struct Region {
        uint64_t base;
        uint64_t size;
    };
    const Region regions[] = {
        {sim::kChipsetPrivateBase, sim::kChipsetPrivateSize},
        {sim::kAllocationPoolBase, sim::kAllocationPoolSize},
        {sim::kPcieWindowBase, sim::kPcieBusSize},  // filled with ones
        {sim::kFirmwareReservedBase, sim::kFirmwareReservedSize},
    };
    std::vector<uint8_t> powerOn;
    for (int round = 0; round < 3; ++round) {
        size_t n = 0;
        for (const Region& r : regions)
            for (uint64_t at : {r.base, r.base + r.size / 2 + 123, r.base + r.size - 1}) {
                uint8_t byte = 0;
                ASSERT_EQ(SimReadPhys(at, &byte, 1), 0) << std::hex << at;
                if (round == 0) powerOn.push_back(byte);
                EXPECT_EQ(byte, powerOn[n++]) << "round " << round << " at 0x" << std::hex << at;
                const uint8_t written = static_cast<uint8_t>(~byte);
                ASSERT_EQ(SimWritePhys(at, &written, 1), 0);
                ASSERT_EQ(SimReadPhys(at, &byte, 1), 0);
                ASSERT_EQ(byte, written);
            }
        SimResetBoard();
    }
    EXPECT_EQ(powerOn[0], 0x00);
    EXPECT_EQ(powerOn[7], 0xFF) << "the configuration space of an absent function reads all ones";
}
