// What each board the simulator offers makes of the item set: every chain
// creates all its items on every board, and the constructors that find a
// feature missing keep their items from the host. Each board differs from
// the default one only in the chains listed for it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/plugin/chain_facts.h"

namespace {

using chain_facts::BoardCounts;
using chain_facts::ChainCounts;
using chain_facts::kDefaultBoard;

enum Chain : size_t { kCpu = 1, kOcProfile = 5, kVrm = 7 };

struct ChainChange {
    size_t chain;
    ChainCounts counts;
};
struct BoardChanges {
    const char* profile;
    ChainChange changes[2];
    size_t changeCount;
};

// Boards whose registrations differ from the default board's. Every other
// board the simulator knows registers exactly as the default one.
const BoardChanges kChangedBoards[] = {
    // The custom turbo ratios of groups 0x03 and 0x09 need programmable turbo ratio limits.
    {"k900b-locked", {{kCpu, {82, 33}}, {kOcProfile, {3, 2}}}, 2},
    {"k900b-locked-65w", {{kCpu, {82, 33}}, {kOcProfile, {3, 2}}}, 2},
    // Graphics ratio and graphics voltage need the integrated graphics device; the
    // regulator's graphics settings need it in use (present with its VGA function on).
    {"k900b-no-igd", {{kCpu, {82, 32}}, {kVrm, {12, 8}}}, 2},
    {"k900b-igd-vga-off", {{kVrm, {12, 8}}}, 1},
    // The cache ratio needs the mailbox to report ring ratio overclocking.
    {"k900b-no-ring-oc", {{kCpu, {82, 33}}}, 1},
    {"k900b-mailbox-busy", {{kCpu, {82, 33}}}, 1},
    {"k900b-mailbox-rejects", {{kCpu, {82, 33}}}, 1},
    // The efficient-core ratio needs efficient cores.
    {"k900b-no-ecores", {{kCpu, {82, 33}}}, 1},
};

BoardCounts Expected(const char* profile) {
    BoardCounts expected = kDefaultBoard;
    for (const BoardChanges& b : kChangedBoards) {
        if (std::strcmp(b.profile, profile) != 0) continue;
        for (size_t i = 0; i < b.changeCount; ++i) expected[b.changes[i].chain] = b.changes[i].counts;
    }
    return expected;
}

TEST(ProfileRegistrations, EveryBoardCreatesTheWholeSetAndOffersWhatItsFeaturesAllow) {
    ASSERT_GT(SimBoardCount(), 1u);
    for (uint32_t i = 0; i < SimBoardCount(); ++i) {
        const char* profile = SimBoardNameAt(i);
        ASSERT_NE(profile, nullptr);
        SCOPED_TRACE(profile);
        chain_facts::ExpectCounts(chain_facts::CountChains(profile), Expected(profile));
    }
}

TEST(ProfileRegistrations, TheTableNamesBoardsThatExistAndChangeSomething) {
    std::set<std::string> known;
    for (uint32_t i = 0; i < SimBoardCount(); ++i) known.insert(SimBoardNameAt(i));
    for (const BoardChanges& b : kChangedBoards) {
        EXPECT_TRUE(known.count(b.profile)) << b.profile;
        EXPECT_FALSE(Expected(b.profile) == kDefaultBoard) << b.profile;
    }
}

}  // namespace
