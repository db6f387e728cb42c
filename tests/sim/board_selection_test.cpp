// Its own program: the first selection of a process must build exactly one board.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/board.h"
#include "sim/control.h"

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
