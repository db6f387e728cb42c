// The variable mailbox of the update module against the simulated BIOS.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flash/variable_mailbox.h"
#include "sim/core/board.h"
#include "sim/control.h"

using namespace floq;

namespace {

// The running total of SMIs. Tests take it before and after a group of calls and compare.
uint64_t Smis() { return sim::Board::Instance().Count().Get(sim::Counter::Smi); }

class Mailbox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SimSelectBoard("k900b-no-kotr"), 0);
        ASSERT_TRUE(OpenVariableMailbox());
    }
    // Closing has to return every mapping and allocation, so each test on this fixture is a leak
    // check too, whatever else it looks at.
    void TearDown() override {
        CloseVariableMailbox();
        EXPECT_EQ(SimOpenMappingCount(), 0u);
        EXPECT_EQ(SimLiveAllocationCount(), 0u);
    }
};

TEST_F(Mailbox, SetThenGetRoundTrip) {
    const uint8_t one = 1;
    // Attributes 7 combine non-volatile (1), boot service access (2) and runtime access (4).
    EXPECT_EQ(MailboxSetVariable(u"FTMActiveFlag", kFtmActiveFlagGuid, 7, 1, &one), kEfiSuccess);
    uint8_t stored[4] = {};
    uint32_t size = sizeof stored, attributes = 0;
    // The simulator's own store is read first, so that a set and a get with the same mistake
    // cannot cover for each other.
    ASSERT_EQ(SimGetVariableData("FTMActiveFlag", kFtmActiveFlagGuid, stored, &size, &attributes), 0);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(attributes, 7u);

    uint8_t back[8] = {0xEE, 0xEE};
    // The size goes both ways: it offers 8 bytes of room and comes back as the 1 byte the variable
    // has.
    uint64_t backSize = sizeof back;
    uint32_t backAttributes = 0;
    EXPECT_EQ(MailboxGetVariable(u"FTMActiveFlag", kFtmActiveFlagGuid, &backAttributes, &backSize, back), kEfiSuccess);
    EXPECT_EQ(backSize, 1u);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(backAttributes, 7u);
}

TEST_F(Mailbox, RefusalsComeBackAsUefiStatus) {
    uint8_t data[2] = {0xEE, 0xEE};
    uint64_t size = sizeof data;
    EXPECT_EQ(MailboxGetVariable(u"NoSuchVariable", kWrapperSetupGuid, nullptr, &size, data), kEfiNotFound);
    // The variable has 4 bytes and the caller offers 2. Passing no attributes pointer is allowed.
    EXPECT_EQ(MailboxGetVariable(u"AmiWrapperSetup", kWrapperSetupGuid, nullptr, &size, data), kEfiBufferTooSmall);
    EXPECT_EQ(size, 4u) << "the variable's size is reported";
    EXPECT_EQ(data[0], 0xEE) << "nothing is copied on an error";
}

// The code counts only when the error flag is set: 0x82 is success without it and an invalid
// parameter with it. Codes without an entry of their own, such as 0x00 or 0x81, become
// kEfiAborted.
TEST(MailboxStatusTable, CodesToUefiStatus) {
    const struct {
        bool error;
        uint8_t code;
        uint64_t status;
    } cases[] = {
        {false, 0x82, kEfiSuccess},        {true, 0x82, kEfiInvalidParameter}, {true, 0x85, kEfiBufferTooSmall},
        {true, 0x86, kEfiUnsupported},     {true, 0x87, kEfiDeviceError},      {true, 0x8E, kEfiNotFound},
        {true, 0x00, kEfiAborted},         {true, 0x81, kEfiAborted},          {true, 0xFF, kEfiAborted},
    };
    for (const auto& c : cases) EXPECT_EQ(MailboxStatus(c.error, c.code), c.status) << std::hex << int(c.code);
}

// A BIOS that answers a get with a size beyond both the caller's buffer and its own.
TEST_F(Mailbox, AnsweredSizeLargerThanTheCallersCopiesOnlyTheCallersSize) {
    uint32_t sizeSeen = 0;
    // This handler takes the place of the simulated mailbox for both gets below. Word 4 addresses
    // the command buffer, which holds the request's address at offset 4; the request holds the
    // size at offset 24 and the data address at offset 28.
    sim::Board::Instance().Smi().Register(0xEF, [&](uint8_t, const KesmoRegisterImage& r) {
        auto& m = sim::Board::Instance().Memory();
        uint32_t request = 0, data = 0, answer = 0x100, big = 0x30000;
        m.Read(r.word[4] + 4, &request, 4);
        m.Read(request + 24, &sizeSeen, 4);
        m.Read(request + 28, &data, 4);
        // Fills 0x20000 bytes, far more than the first caller asked for, so that copying too much
        // would show up as 0xAB.
        std::vector<uint8_t> fill(0x20000, 0xAB);
        m.Write(data, fill.data(), fill.size());
        // The size claimed, 0x30000, is larger than what was filled in.
        m.Write(request + 24, &big, 4);
        m.Write(r.word[4], &answer, 4);
    });
    std::vector<uint8_t> caller(16, 0x11);
    uint64_t size = 8;
    EXPECT_EQ(MailboxGetVariable(u"AmiWrapperSetup", kWrapperSetupGuid, nullptr, &size, caller.data()), kEfiSuccess);
    EXPECT_EQ(sizeSeen, 8u);
    EXPECT_EQ(size, 0x30000u) << "the variable's size is reported";
    EXPECT_EQ(std::vector<uint8_t>(caller.begin(), caller.begin() + 8), std::vector<uint8_t>(8, 0xAB));
    // The second half of the caller's 16 bytes keeps its 0x11: only the 8 bytes offered were
    // copied.
    EXPECT_EQ(std::vector<uint8_t>(caller.begin() + 8, caller.end()), std::vector<uint8_t>(8, 0x11));

    // A caller offering more than the data buffer holds is told the buffer's size, and gets no more.
    std::vector<uint8_t> large(0x40000, 0x11);
    // Offers 0x40000 bytes, twice what the data buffer holds.
    size = large.size();
    EXPECT_EQ(MailboxGetVariable(u"AmiWrapperSetup", kWrapperSetupGuid, nullptr, &size, large.data()), kEfiSuccess);
    EXPECT_EQ(sizeSeen, kMailboxDataSize);
    // Index 0x1FFFF is the last byte of the data buffer, and the next one must be untouched.
    EXPECT_EQ(large[0x1FFFF], 0xAB);
    EXPECT_EQ(large[0x20000], 0x11);
}

TEST_F(Mailbox, OverlongNamesAndSetsAreRefusedBeforeAnySmi) {
    // 255 characters are the most a name may have, so the pair sits on both sides of the limit.
    const std::u16string longest(255, u'A'), tooLong(256, u'A');
    // One byte more than a set may carry, so even the oversized request points at real memory.
    std::vector<uint8_t> data(kMailboxSetLimit + 1, 1);
    const uint64_t smis = Smis();
    EXPECT_EQ(MailboxSetVariable(tooLong.c_str(), kWrapperSetupGuid, 7, 1, data.data()), kEfiInvalidParameter);
    uint64_t size = 4;
    EXPECT_EQ(MailboxGetVariable(tooLong.c_str(), kWrapperSetupGuid, nullptr, &size, data.data()), kEfiInvalidParameter);
    EXPECT_EQ(MailboxSetVariable(u"Big", kWrapperSetupGuid, 7, kMailboxSetLimit + 1, data.data()), kEfiInvalidParameter);
    EXPECT_EQ(MailboxSetVariable(nullptr, kWrapperSetupGuid, 7, 1, data.data()), kEfiInvalidParameter);
    EXPECT_EQ(MailboxSetVariable(u"Big", kWrapperSetupGuid, 7, 1, nullptr), kEfiInvalidParameter);
    EXPECT_EQ(MailboxGetVariable(u"Big", kWrapperSetupGuid, nullptr, nullptr, data.data()), kEfiInvalidParameter);
    // The refusals above are decided on the arguments alone.
    EXPECT_EQ(Smis(), smis);

    EXPECT_EQ(MailboxSetVariable(longest.c_str(), kWrapperSetupGuid, 7, 2, data.data()), kEfiSuccess);
    EXPECT_EQ(MailboxSetVariable(u"Big", kWrapperSetupGuid, 7, kMailboxSetLimit, data.data()), kEfiSuccess);
    std::string narrow(255, 'A');
    uint32_t got = 0;
    // No data buffer is passed, so the call reports that the room is too small, but it still gives
    // the size. That is enough to show that the long name arrived complete.
    EXPECT_EQ(SimGetVariableData(narrow.c_str(), kWrapperSetupGuid, nullptr, &got, nullptr), -2);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(Smis(), smis + 2);
}

TEST_F(Mailbox, UnansweredRequestGivesAllBitsSet) {
    // Stays in force for both calls, as neither the get nor the set gets an answer.
    SimMailboxUnanswered(1);
    uint8_t data[4];
    uint64_t size = 4;
    EXPECT_EQ(MailboxGetVariable(u"AmiWrapperSetup", kWrapperSetupGuid, nullptr, &size, data), kMailboxUnanswered);
    EXPECT_EQ(MailboxSetVariable(u"AmiWrapperSetup", kWrapperSetupGuid, 7, 4, data), kMailboxUnanswered);
}

// Uses no fixture, because the fixture would already have opened the mailbox in SetUp.
TEST(MailboxOpen, FailedOpeningUndoesItsOwnWork) {
    ASSERT_EQ(SimSelectBoard("k900b-no-kotr"), 0);
    // Own buffers come first-fit from the pool: command, request, name, data; the name's mapping fails.
    SimInjectMapFailure(0x60002000, 1);
    // The command and request buffers are in place when the third one fails, so both must be
    // unmapped and all allocations freed.
    EXPECT_FALSE(OpenVariableMailbox());
    EXPECT_EQ(SimOpenMappingCount(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 0u);
    SimClearMapFailures();
    EXPECT_TRUE(OpenVariableMailbox());
    EXPECT_TRUE(OpenVariableMailbox()) << "already open";
    // Four and not eight: the second open found the mailbox open and allocated nothing.
    EXPECT_EQ(SimLiveAllocationCount(), 4u);
    // A single close is enough after two opens, as they are not counted.
    CloseVariableMailbox();
    EXPECT_EQ(SimOpenMappingCount(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 0u);
}

}  // namespace
