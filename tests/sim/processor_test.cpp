// The simulated processor as a program sees it through the driver: its tuning
// registers, the overclocking mailbox's handshake and answers, CPUID.
#include <gtest/gtest.h>

#include "hw/kesmo.h"
#include "platform/os.h"
#include "sim/control.h"

namespace {

constexpr uint32_t kMailbox = 0x150;
// Bit 63 of the mailbox: writing it as 1 starts a command, and it reads as 1 until the command has
// finished.
constexpr uint64_t kRun = 1ull << 63;

uint64_t Read(uint32_t msr) {
    uint64_t v = 0;
    KESMO_ReadMSR(msr, &v);
    return v;
}
void Write(uint32_t msr, uint64_t v) { KESMO_WriteMSR(msr, &v); }

// Runs one command as the processor's documentation asks: start it, wait, read the reply.
uint64_t Command(uint8_t command, uint8_t domain, uint32_t data) {
    // The command goes in bits 32 to 39, the domain in bits 40 to 47 and the data in the low 32.
    // Command 0x11 for domain 2 with data 0x80100 is written as 0x8000021100080100.
    Write(kMailbox, kRun | uint64_t{domain} << 40 | uint64_t{command} << 32 | data);
    os::Sleep(1);
    return Read(kMailbox);
}
// The completion code comes back in bits 32 to 39, where the command was; the cast drops the
// domain bits and the busy bit above it.
uint8_t Completion(uint64_t reply) { return static_cast<uint8_t>(reply >> 32); }

class Processor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
};

TEST_F(Processor, RegistersDescribeTheUnlockedPart) {
    EXPECT_EQ(Read(0xCE) >> 8 & 0xFF, 30u);
    EXPECT_TRUE(Read(0xCE) >> 28 & 1);
    EXPECT_EQ(Read(0x194) >> 17 & 7, 7u);
    EXPECT_EQ(Read(0x1AD), 0x3737373737373A3Aull);
    EXPECT_EQ(Read(0x620), 0x0832u);
    uint32_t regs[4];
    // Leaf 6 reports turbo support in bit 1 of EAX, which is regs[0].
    os::Cpuid(6, 0, regs);
    EXPECT_TRUE(regs[0] & 2);

    ASSERT_EQ(SimSelectBoard("k900b-locked"), 0);
    EXPECT_FALSE(Read(0xCE) >> 28 & 1);
    EXPECT_EQ(Read(0x194) >> 17 & 7, 0u);
    ASSERT_EQ(SimSelectBoard("k900b-no-cpuid-turbo"), 0);
    os::Cpuid(6, 0, regs);
    EXPECT_FALSE(regs[0] & 2);
}

TEST_F(Processor, TheCacheRatioRegisterFaultsOnReservedBits) {
    // Each value is the current 0x0832 with one more bit set, such as 0x08B2 for bit 7, so only
    // that bit can be the reason for refusal. All three writes must leave the register unchanged.
    for (uint64_t bad : {0x0832ull | 1 << 7, 0x0832ull | 1 << 15, 0x0832ull | 1ull << 40}) Write(0x620, bad);
    EXPECT_EQ(Read(0x620), 0x0832u);
    EXPECT_EQ(SimCpuRefusedMsrWrites(), 3u);
    Write(0x620, 0x2828);
    EXPECT_EQ(Read(0x620), 0x2828u);
}

TEST_F(Processor, TheMailboxStaysBusyForItsLatencyAndIgnoresWritesMeanwhile) {
    Write(kMailbox, kRun | uint64_t{0x22} << 32);
    EXPECT_TRUE(Read(kMailbox) & kRun) << "20 us have not passed";
    Write(kMailbox, kRun | uint64_t{0x23} << 32 | 50000);  // ignored
    os::Sleep(1);
    const uint64_t reply = Read(kMailbox);
    EXPECT_FALSE(reply & kRun);
    EXPECT_EQ(Completion(reply), 0);
    // The reply is the 100000 kHz asked for by command 0x22. Had the second write been accepted,
    // the base clock would now be 50000 and the log would hold two entries.
    EXPECT_EQ(static_cast<uint32_t>(reply), 100000u);
    EXPECT_EQ(SimCpuBaseClockKhz(), 100000u);
    EXPECT_EQ(SimOcMailboxLogCount(), 1u);
}

TEST_F(Processor, TheMailboxAnswersAsThePartAllows) {
    struct Case {
        uint8_t command, domain;
        uint32_t data;
        uint8_t completion;
    };
    // The rows run in order on one board, so later checks see what they leave behind. Only the
    // last 0x23 row is accepted, which is why the base clock ends at 125000.
    const Case cases[] = {
        {0x01, 3, 0, 0x02},            // no domain 3
        {0x10, 6, 0, 0x02},
        {0x11, 0, 86, 0x03},           // above the cores' 85
        {0x11, 0, 85, 0x00},
        {0x11, 0, 0, 0x00},            // ratio 0: the part's own ceiling
        {0x11, 2, 2049u << 8, 0x04},   // above 2.0 V
        {0x11, 4, 40, 0x01},           // no ratio overclocking in the system agent
        {0x15, 0, 0x10, 0x06},         // reserved FIVR bit
        {0x1B, 0, 1u << 15, 0x06},     // reserved AVX bit
        {0x1A, 0, 0, 0x00},
        {0x23, 0, 39999, 0x06},        // the PLL cannot lock there
        {0x23, 0, 538001, 0x06},
        {0x23, 0, 125000, 0x00},
        {0x7E, 0, 0, 0x1F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Completion(Command(c.command, c.domain, c.data)), c.completion)
            << std::hex << int{c.command} << " " << int{c.domain} << " " << c.data;
    EXPECT_EQ(SimCpuBaseClockKhz(), 125000u);
    EXPECT_EQ(SimCpuLargestBaseClockKhz(), 538001u) << "asked for, even if refused";
    // The largest voltage is recorded even though its command was refused with 0x04: 2049 steps of
    // 1/1024 V is just over 2.0 V.
    EXPECT_EQ(SimCpuLargestVoltageTarget(), 2049u);

    ASSERT_EQ(SimSelectBoard("k900b-mailbox-rejects"), 0);
    EXPECT_EQ(Completion(Command(0x22, 0, 0)), 0x01);
    ASSERT_EQ(SimSelectBoard("k900b-mailbox-busy"), 0);
    Write(kMailbox, kRun | uint64_t{0x22} << 32);
    // Far longer than the millisecond that is enough on other boards. The command never completes
    // here, and the log stays empty although one was started.
    os::Sleep(100);
    EXPECT_TRUE(Read(kMailbox) & kRun);
    EXPECT_EQ(SimOcMailboxLogCount(), 0u);
}

TEST_F(Processor, DomainsFollowTheBoard) {
    uint32_t packed = 0;
    EXPECT_EQ(SimCpuVfSettings(1, &packed), 0);
    EXPECT_EQ(SimCpuVfSettings(5, &packed), 0);
    EXPECT_EQ(SimCpuVfSettings(3, &packed), -1);
    ASSERT_EQ(SimSelectBoard("k900b-no-igd"), 0);
    // A domain the board lacks is refused in both places: the settings call returns -1 and the
    // mailbox answers 0x02, as it does for domain 3.
    EXPECT_EQ(SimCpuVfSettings(1, &packed), -1);
    EXPECT_EQ(Completion(Command(0x01, 1, 0)), 0x02);
    ASSERT_EQ(SimSelectBoard("k900b-no-ecores"), 0);
    EXPECT_EQ(Completion(Command(0x10, 5, 0)), 0x02);
    EXPECT_EQ(Read(0x650), 0u);
}

}  // namespace
