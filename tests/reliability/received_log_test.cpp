// What the devices keep of what they received: the log with each access's
// outcome, the SMBus registers' extremes, and the chances of a fault given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hw/msr.h"
#include "hw/smbus.h"
#include "sim/control.h"
#include "tests/support/board_probes.h"

namespace {

constexpr auto Kind = test_support::FaultKind;

// Copies the log oldest first, so an index in the tests is the order of the accesses.
std::vector<SimReceivedRecord> Log() {
    std::vector<SimReceivedRecord> log(SimReceivedCount());
    for (uint32_t i = 0; i < log.size(); ++i) EXPECT_EQ(SimReceivedAt(i, &log[i]), 0);
    return log;
}

class ReceivedLog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
};

TEST_F(ReceivedLog, SmbusTransactionsAreLoggedWithTheirOutcomeAndAcknowledgedWritesSetTheRange) {
    EXPECT_EQ(SimReceivedCount(), 0u) << "a fresh board starts with an empty log";
    EXPECT_EQ(hw::SmbusWriteByte(0x10, 3, 0x05), 0u);
    // The largest value comes second and the smallest first, so a range that merely tracked the
    // latest write would fail.
    EXPECT_EQ(hw::SmbusWriteByte(0x10, 3, 0x83), 0u);
    EXPECT_EQ(hw::SmbusWriteByte(0x10, 3, 0x40), 0u);
    // Refuses the next transaction only. Its 0xFF would raise the maximum above 0x83 if it were
    // counted.
    SimArmFault(Kind("smbus_nack"), 0, 1);
    EXPECT_NE(hw::SmbusWriteByte(0x10, 3, 0xFF), 0u);  // not received: outside the range
    uint8_t byte = 0;
    EXPECT_EQ(hw::SmbusReadByte(0x10, 3, &byte), 0u);
    // The last acknowledged write, not the refused 0xFF.
    EXPECT_EQ(byte, 0x40);
    EXPECT_EQ(hw::SmbusWriteWord(0x22, 0x21, 0x01A1), 0u);

    uint32_t min = 0, max = 0;
    // The call returns how many writes the range covers: three of the four, without the refused
    // one. The third argument picks byte writes (0) or word writes (1).
    EXPECT_EQ(SimSmbusWrittenRange(0x10, 3, 0, &min, &max), 3u);
    EXPECT_EQ(min, 0x05u);
    EXPECT_EQ(max, 0x83u);
    EXPECT_EQ(SimSmbusWrittenRange(0x22, 0x21, 1, &min, &max), 1u);
    EXPECT_EQ(max, 0x01A1u);
    EXPECT_EQ(SimSmbusWrittenRange(0x22, 0x21, 0, &min, &max), 0u) << "byte and word writes are kept apart";

    const auto log = Log();
    // Four byte writes, one read and one word write: unlike the range, the log also keeps the
    // refused write, at index 3.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[3].outcome, uint32_t{SIM_SMBUS_NOT_ACKNOWLEDGED});
    EXPECT_EQ(log[3].value, 0xFFu);
    EXPECT_EQ(log[4].flags, uint32_t{SIM_RECEIVED_READ});
    EXPECT_EQ(log[4].value, 0x40u);
    EXPECT_EQ(log[5].flags, uint32_t{SIM_RECEIVED_WORD});
    EXPECT_EQ(log[5].device, 0x22u);

    SimReceivedClear();
    EXPECT_EQ(SimReceivedCount(), 0u);
    EXPECT_EQ(SimSmbusWrittenRange(0x10, 3, 0, &min, &max), 3u) << "the ranges outlive the log";
    ASSERT_EQ(SimSelectBoard("k900b"), 0);
    EXPECT_EQ(SimSmbusWrittenRange(0x10, 3, 0, &min, &max), 0u) << "a fresh board has received nothing";
}

TEST_F(ReceivedLog, MsrWritesCarryWhetherTheProcessorTookThem) {
    hw::WriteMsr(0x620, 0x0A0A);       // cache ratio limits: defined bits only
    // Sets bit 36 and repeats the low bits of the first write, so only the high bit can make the
    // outcome differ.
    hw::WriteMsr(0x620, 0x1000000A0Aull);  // a reserved bit: refused
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, uint32_t{SIM_RECEIVED_MSR_WRITE});
    EXPECT_EQ(log[0].device, 0x620u);
    EXPECT_EQ(log[0].outcome, 0u);
    EXPECT_EQ(log[1].outcome, 1u);
    // The refused write changed nothing, not even in part.
    EXPECT_EQ(SimReadMsr(0x620), 0x0A0Au);
}

TEST_F(ReceivedLog, EveryChanceOfAFaultIsCountedArmedOrNot) {
    const uint32_t nack = Kind("smbus_nack");
    EXPECT_EQ(SimFaultChecksMade(nack), 0u);
    uint8_t byte = 0;
    for (int i = 0; i < 3; ++i) hw::SmbusReadByte(0x10, 3, &byte);
    EXPECT_EQ(SimFaultChecksMade(nack), 3u);
    // Nothing was armed, so the three reads count as chances without a fault being injected.
    EXPECT_EQ(SimFaultsInjected(nack), 0u);
    EXPECT_EQ(SimFaultChecksMade(Kind("flash_write_failure")), 0u);
    // Valid kinds run from 0 to the count less one, so the count itself is the first unknown index
    // and answers 0.
    EXPECT_EQ(SimFaultChecksMade(SimFaultKindCount()), 0u) << "an unknown kind";
    // Clearing also resets the chance counts, so a test must read them first.
    SimClearFaults();
    EXPECT_EQ(SimFaultChecksMade(nack), 0u);
}

}  // namespace
