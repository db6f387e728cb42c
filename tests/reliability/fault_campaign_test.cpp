// Fault campaigns over every item registered on the default board, in parts
// of the registration order so that they run in parallel, and over the items a board variant sends down another path. Each
// item's GetItem, and its SetItem with its last valid value to be stored and
// applied, meet every fault kind their devices check, at every chance of it;
// the board's invariants hold after every run.
#include "tests/reliability/fault_campaign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace test_support {
namespace {

constexpr uint32_t kSeed = 0x5EED0001;
#if defined(VELDOR_CAMPAIGN_POSITION_CAP)
constexpr uint32_t kPositionCap = VELDOR_CAMPAIGN_POSITION_CAP;
#else
constexpr uint32_t kPositionCap = 0;  // every position
#endif

// Registered items are split into this many runs of consecutive items; every item falls in one.
constexpr uint32_t kParts = 14;

std::string Name(const ::testing::TestParamInfo<uint32_t>& info) { return "Part" + std::to_string(info.param); }

// Runs the campaign over `ids` and reports every violation.
void RunOver(FaultCampaign& campaign, const std::vector<ItemId>& ids, const std::string& label) {
    ASSERT_FALSE(ids.empty());
    EXPECT_TRUE(campaign.LoadViolations().empty());
    uint32_t points = 0, runs = 0;
    for (ItemId id : ids) {
        const CampaignResult r = campaign.Run(id);
        points += r.faultPoints;
        runs += r.runs;
        std::string kinds;
        for (const auto& [kind, n] : r.pointsPerKind) kinds += " " + kind + "=" + std::to_string(n);
        std::printf("item %08X: %u fault points%s\n", r.id, r.faultPoints, kinds.c_str());
        for (size_t v = 0; v < r.violations.size() && v < 8; ++v) ADD_FAILURE() << r.violations[v];
        if (r.violations.size() > 8) ADD_FAILURE() << (r.violations.size() - 8) << " more violations of this item";
    }
    std::printf("%s: %u fault points, %u runs (seed %08X, position cap %u)\n", label.c_str(), points, runs, kSeed,
                kPositionCap);
    for (const auto& [field, e] : campaign.Extremes())
        if (e.values != 0)
            std::printf("  %s: received %lld..%lld, advertised %lld..%lld\n", field.c_str(),
                        static_cast<long long>(e.seenMin), static_cast<long long>(e.seenMax),
                        static_cast<long long>(e.allowedMin), static_cast<long long>(e.allowedMax));
}

class FaultCampaignTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FaultCampaignTest, EveryFaultAtEveryChanceKeepsTheInvariants) {
    const uint32_t part = GetParam();
    FaultCampaign campaign(TUNELINK_PATH, "k900b", kSeed, kPositionCap);
    const std::vector<ItemId> registered = campaign.RegisteredIds();
    const size_t first = registered.size() * part / kParts, end = registered.size() * (part + 1) / kParts;
    const std::vector<ItemId> ids(registered.begin() + first, registered.begin() + end);
    ASSERT_FALSE(ids.empty()) << "part " << part << " of " << registered.size() << " items";
    char label[64];
    std::snprintf(label, sizeof label, "part %u: items %zu..%zu (%08X..%08X)", part, first, end - 1, ids.front(),
                  ids.back());
    RunOver(campaign, ids, label);
}

// On a board whose CPU voltage regulator is configured for fixed-voltage
// programming the two regulator output items take their other path (manual
// VID, offsets past the highest code); every other item runs as on the
// default board.
TEST(FixedVoltageRegulatorCampaign, EveryFaultAtEveryChanceKeepsTheInvariants) {
    FaultCampaign campaign(TUNELINK_PATH, "k900b-vr-fixed", kSeed, kPositionCap);
    const std::vector<ItemId> registered = campaign.RegisteredIds();
    const std::vector<ItemId> outputs = {0x03020027, 0x03020061};  // "Actual VRM Core Voltage", "CPU Graphics Voltage"
    for (ItemId id : outputs)
        ASSERT_NE(std::find(registered.begin(), registered.end(), id), registered.end()) << std::hex << id;
    RunOver(campaign, outputs, "k900b-vr-fixed regulator outputs");
}

INSTANTIATE_TEST_SUITE_P(Registered, FaultCampaignTest, ::testing::Range(0u, kParts), Name);

}  // namespace
}  // namespace test_support
