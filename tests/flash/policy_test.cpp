// Decisions by caller id and flags.
#include <gtest/gtest.h>

#include "flash/caller_policy.h"
#include "flash/module_state.h"

using namespace floq;

namespace {

// Ids 0x0100, 0x0101 and 0x01AB all pass, but 0x0200 and 0x0202 pass without 0x0201, and 0x2101
// without 0x2100, so acceptance is not simply by range. The last two rows show that a set bit
// above the low 16 does not spoil a match.
TEST(CallerPolicy, ImageCheckAcceptsItsCallers) {
    const struct {
        uint32_t id;
        bool accepted;
    } cases[] = {
        {0x0100, true},  {0x01AB, true},  {0x0101, true},  {0x0200, true},  {0x0202, true},
        {0x2101, true},  {0x0300, true},  {0x0201, false}, {0x0000, false}, {0xFFFFFFFF, false},
        {0x0301, false}, {0x2100, false}, {0x00010100, true}, {0x00010200, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageCheckAcceptsCaller(c.id), c.accepted) << std::hex << c.id;
}

// The last argument selects a validation run (true) or a flash run (false). In these rows a flash
// run reaches the update sequence exactly where the validation policy is nonzero. UPD_FLASH_ALWAYS
// lifts both policies to 4 for every caller listed, while 0x0300 gets 4 in a flash run even
// without it.
TEST(CallerPolicy, VerificationAndWriteDecisions) {
    // policy bytes (0 = none) and whether the run goes on to the update sequence
    const struct {
        uint32_t id;
        uint32_t flags;
        uint8_t validationPolicy, flashPolicy;
        bool flashWrites;
    } cases[] = {
        {0x0101, 0, 0, 2, false},
        {0x0200, 0, 0, 2, false},
        {0x0300, 0, 0, 4, false},
        {0x0105, 0, 2, 2, true},
        {0x0100, 0, 2, 2, true},
        {0x2101, 0, 0, 2, false},
        {0x0500, 0, 0, 2, false},
        {0x0101, UPD_FLASH_ALWAYS, 4, 4, true},
        {0x0200, UPD_FLASH_ALWAYS, 4, 4, true},
        {0x0300, UPD_FLASH_ALWAYS, 4, 4, true},
        {0x0105, UPD_FLASH_ALWAYS, 4, 4, true},
        {0x2101, UPD_FLASH_ALWAYS, 4, 4, true},
    };
    for (const auto& c : cases) {
        // Adds the caller and flags to any failure below, since most of these checks carry no text
        // of their own.
        SCOPED_TRACE(::testing::Message() << std::hex << "caller " << c.id << " flags " << c.flags);
        EXPECT_EQ(VerificationPolicy(c.flags, c.id, true), c.validationPolicy);
        EXPECT_EQ(VerificationPolicy(c.flags, c.id, false), c.flashPolicy);
        EXPECT_TRUE(RunsUpdateSequence(c.flags, c.id, true)) << "a validation run always counts";
        EXPECT_EQ(RunsUpdateSequence(c.flags, c.id, false), c.flashWrites);
    }
}

}  // namespace
