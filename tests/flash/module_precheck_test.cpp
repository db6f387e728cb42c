// The platform pre-checks of the real module.
#include <cstring>

#include "module_fixture.h"
#include "sim/firmware/variable_mailbox.h"

namespace {

constexpr uint32_t kManifest = 0x2000;  // where the board image keeps "$MN2"
const char* kWarning =
    "Please back up your Bitlocker recovery key and suspend Bitlocker encryption in the operating system before "
    "updating your BIOS or ME firmware.";

using PreCheck = UpdateModule;

TEST_F(PreCheck, MeVersionWarning) {
    const struct {
        uint16_t v[4];
        uint32_t answer;
    } cases[] = {
        {{16, 1, 30, 2306}, 1}, {{16, 1, 30, 2307}, 0}, {{15, 0, 0, 1}, 0}, {{16, 0, 255, 65535}, 1},
        {{16, 1, 30, 2400}, 0}, {{16, 0, 300, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.v[0] << "." << c.v[1] << "." << c.v[2] << "." << c.v[3]);
        // The four 16-bit parts go in as they lie in memory, 8 bytes from offset 0x2008.
        PatchFlash(kManifest + 8, c.v, 8);
        // 7 is neither possible answer, so a call that leaves the variable alone is noticed.
        uint32_t answer = 7;
        ASSERT_EQ(preCheck_(1, &answer), 0u);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(Message(), c.answer ? kWarning : "Get current ME version successfully.");
        ExpectOnlySecureFlashBuffersHeld();
    }
}

TEST_F(PreCheck, MeVersionCheckUsesTheFlashServiceAsTheFlagsSay) {
    // Planted non-zero so that the zero read back below proves the call wrote this CMOS byte.
    SimCmosWrite(0x78, 0x33);
    uint32_t answer = 0;
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    auto s = ServiceStats();
    EXPECT_EQ(s.begins, 1u);
    EXPECT_EQ(s.reads, 1u);
    EXPECT_EQ(s.ends, 1u);
    EXPECT_EQ(History(0xE0), std::vector<uint8_t>{0x21});
    EXPECT_EQ(SimCmosRead(0x78), 0);

    // After a validation run the flags word still says so: no begin, no end request.
    CallerId() = 0x0100;
    // The service counts are running totals: this validation run and the pre-check after it add
    // one read between them, and no begin or end.
    ASSERT_EQ(Check(), 0u);
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    s = ServiceStats();
    EXPECT_EQ(s.begins, 1u);
    EXPECT_EQ(s.reads, 2u);
    EXPECT_EQ(s.ends, 1u);
}

TEST_F(PreCheck, MissingManifestIsAnError) {
    // One changed character is enough to hide the manifest. The call must still clear the answer
    // and send the end request for the service it began.
    PatchFlash(kManifest, "$MN0", 4);
    uint32_t answer = 7;
    EXPECT_EQ(preCheck_(1, &answer), 0x80000010u);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(Message(), "Driver shell error.");
    EXPECT_EQ(ServiceStats().ends, 1u);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(PreCheck, FixedAnswerAndUnknownTypes) {
    uint32_t answer = 7;
    EXPECT_EQ(preCheck_(2, &answer), 0u);
    EXPECT_EQ(answer, 1u);
    // 0 and 4 lie just outside the known types 1 to 3.
    for (uint32_t type : {0u, 4u, 0xFFFFFFFFu}) {
        answer = 7;
        EXPECT_EQ(preCheck_(type, &answer), 0xFFFFFFFFu) << type;
        EXPECT_EQ(answer, 0u);
    }
    // Neither the fixed answer nor a refused type may touch the board, so no counter has moved.
    for (uint32_t c = 0; c < SimCounterCount(); ++c) EXPECT_EQ(SimCounterValue(c), 0u) << SimCounterName(c);
}

TEST_F(PreCheck, WrapperSetupByteWithBitOneCleared) {
    // The answer is the fourth byte with 0x02 masked out: 0x07 gives 5 and 0xFF gives 0xFD. The
    // other three bytes are non-zero and differ, so reading the wrong one would show.
    const struct {
        uint8_t byte3;
        uint32_t answer;
    } cases[] = {{0x07, 5}, {0x02, 0}, {0xFF, 0xFD}, {0x00, 0}};
    for (const auto& c : cases) {
        const uint8_t value[4] = {0x11, 0x22, 0x33, c.byte3};
        SimSetVariableData("AmiWrapperSetup", sim::var_mailbox::kWrapperSetupGuid, value, 4, 7);
        uint32_t answer = 0xAA;
        EXPECT_EQ(preCheck_(3, &answer), 0u);
        EXPECT_EQ(answer, c.answer) << std::hex << int(c.byte3);
        EXPECT_EQ(SimOpenMappingCount(), 0u);
        EXPECT_EQ(SimLiveAllocationCount(), 0u);
    }
}

TEST_F(PreCheck, WrapperSetupUnreadableGivesZero) {
    // For this type a failed read is not an error: the call returns 0 and the answer is 0,
    // whatever the cause.
    const uint8_t value[2] = {0xFF, 0xFF};
    SimSetVariableData("AmiWrapperSetup", sim::var_mailbox::kWrapperSetupGuid, value, 2, 7);
    uint32_t answer = 0xAA;
    EXPECT_EQ(preCheck_(3, &answer), 0u);
    EXPECT_EQ(answer, 0u) << "shorter than 4 bytes";

    SimSetVariableData("AmiWrapperSetup", sim::var_mailbox::kWrapperSetupGuid, nullptr, 0, 0);
    EXPECT_EQ(preCheck_(3, &answer), 0u);
    EXPECT_EQ(answer, 0u) << "missing";

    // Read normally this value would give 5, so the zero below comes from the unanswered request
    // alone.
    const uint8_t full[4] = {0, 0, 0, 0x07};
    SimSetVariableData("AmiWrapperSetup", sim::var_mailbox::kWrapperSetupGuid, full, 4, 7);
    SimMailboxUnanswered(1);
    EXPECT_EQ(preCheck_(3, &answer), 0u);
    EXPECT_EQ(answer, 0u) << "unanswered";
    // The mailbox memory must be given back even when no reply came.
    EXPECT_EQ(SimOpenMappingCount(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 0u);
}

}  // namespace
