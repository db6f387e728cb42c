// The invariant checker over the real plug-in: quiet on a clean board, and
// each kind of violation it is there for reported when the board shows it.
#include "tests/support/board_invariants.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace test_support {
namespace {

bool Mentions(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class BoardInvariantsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host_.Start("k900b")) << host_.Error(); }
    PluginHost host_{TUNELINK_PATH};
};

TEST_F(BoardInvariantsTest, EveryItemsGetOnACleanBoardKeepsEveryInvariant) {
    BoardInvariants invariants(host_.Items());
    const auto load = invariants.AfterLoad();
    EXPECT_TRUE(load.empty()) << load.front();
    EXPECT_EQ(SimOpenMappingCount(), 0u) << "the load keeps no mapping";
    for (const RegisteredItem& item : host_.Items()) {
        invariants.BeforeCall();
        const ItemStatus answer = CallGet(item);
        const auto found = invariants.AfterCall({&item, CallKind::Get, 0, 0, answer});
        EXPECT_TRUE(found.empty()) << found.front();
    }
}

TEST_F(BoardInvariantsTest, ReportsALockLeftHeldAndAStatusNeverWritten) {
    BoardInvariants invariants(host_.Items());
    invariants.AfterLoad();
    const RegisteredItem& item = host_.Items().front();
    invariants.BeforeCall();
    SimSetGlobalLockWord(0x2);  // as an item that returned without its release would leave it
    ItemStatus unanswered{};
    unanswered.status = STATUS_NO_ANSWER;
    const auto found = invariants.AfterCall({&item, CallKind::Get, 0, 0, unanswered});
    EXPECT_TRUE(Mentions(found, "global lock is still held"));
    EXPECT_TRUE(Mentions(found, "no answer"));
    SimSetGlobalLockWord(0);
    ASSERT_EQ(SimFirmwareHoldGlobalLock(0xFFFFFFFF), 1);
    invariants.BeforeCall();
    EXPECT_FALSE(Mentions(invariants.AfterCall({&item, CallKind::Get, 0, 0, CallGet(item)}), "global lock"))
        << "the firmware's own hold is not the plug-in's";
}

}  // namespace
}  // namespace test_support
