#include "firmware/global_lock.h"

#include <vector>

#include "firmware_fixture.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/firmware/global_lock_firmware.h"
#include "sim/chipset/pm1_event_block.h"

using namespace firmware;

namespace {

namespace L = sim::acpi_layout;

// Copies the port log in the order of the accesses; an entry that cannot be read is reported as a
// test failure.
std::vector<SimPortAccess> PortLog() {
    std::vector<SimPortAccess> log(SimPortLogCount());
    for (uint32_t i = 0; i < log.size(); ++i) EXPECT_EQ(SimPortLogEntry(i, &log[i]), 0);
    return log;
}

using GlobalLock = FirmwareTest;

TEST_F(GlobalLock, AFreeLockIsTakenAtOnceAndReleasedQuietly) {
    // Asked before the counters are reset, so finding the port is not part of the costs below.
    EXPECT_EQ(GetPm1EventPort(), L::kPm1aEventBlock);
    SimResetCounters();
    const uint64_t start = SimVirtualTimeUs();
    EXPECT_EQ(AcquireGlobalLock(3000), 1u);
    EXPECT_EQ(SimGlobalLockWord(), kGlobalLockOwned);
    EXPECT_EQ(SimCounter("sleep"), 0u);
    EXPECT_EQ(SimCounter("map"), 1u);
    EXPECT_EQ(SimCounter("lock"), 1u) << "one compare-exchange";
    EXPECT_LT(SimVirtualTimeUs() - start, 1000u);
    SimClearPortLog();
    ReleaseGlobalLock();
    EXPECT_EQ(SimCounter("lock"), 1u) << "a release is no acquire attempt";
    EXPECT_EQ(SimGlobalLockWord(), 0u);
    EXPECT_EQ(SimPortLogCount(), 0u);  // nobody was waiting
}

// Each failed attempt is followed by a sleep of 1 ms, the last one too: 3 attempts take 3 sleeps,
// so at least 3000 us. The caller gives up with the pending bit still set and the firmware still
// the owner.
TEST_F(GlobalLock, AHeldLockIsTriedOnceAMillisecondAndLeftPending) {
    ASSERT_TRUE(sim::BoardGlobalLockFirmware().HoldLock(sim::GlobalLockFirmware::kForever));
    ASSERT_EQ(SimGlobalLockWord(), kGlobalLockOwned);
    SimResetCounters();
    const uint64_t start = SimVirtualTimeUs();
    EXPECT_EQ(AcquireGlobalLock(3), 0u);
    EXPECT_EQ(SimCounter("sleep"), 3u);
    EXPECT_EQ(SimCounter("sleep_ms"), 3u);
    EXPECT_EQ(SimCounter("lock"), 3u);
    EXPECT_GE(SimVirtualTimeUs() - start, 3000u);
    EXPECT_LT(SimVirtualTimeUs() - start, 4000u);
    EXPECT_EQ(SimGlobalLockWord(), kGlobalLockOwned | kGlobalLockPending);
    EXPECT_TRUE(sim::BoardGlobalLockFirmware().Owns());
}

TEST_F(GlobalLock, TheFirmwaresReleaseLetsALaterAttemptSucceed) {
    struct Case {
        uint32_t firmwareSleeps;
        uint32_t attempts;
        uint32_t taken;
        // In the first case attempt 1 fails, the firmware releases during sleep 1, attempt 2 fails
        // on the stale word, and attempt 3 succeeds after sleep 2. With only 2 attempts the same
        // release comes too late. An attempt count of 0 does not mean none: the last case goes on
        // through 6 failures and then takes the lock.
        uint64_t sleeps;
    };
    // Released after the first sleep: the next attempt still sees the stale
    // word, the one after takes the lock.
    const Case cases[] = {{1, 3, 1, 2}, {1, 2, 0, 2}, {2, 4, 1, 3}, {2, 3, 0, 3}, {5, 0, 1, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firmwareSleeps << " sleeps, " << c.attempts << " attempts");
        Select("k900b");
        ASSERT_TRUE(sim::BoardGlobalLockFirmware().HoldLock(c.firmwareSleeps));
        SimResetCounters();
        EXPECT_EQ(AcquireGlobalLock(c.attempts), c.taken);
        EXPECT_EQ(SimCounter("sleep"), c.sleeps);
        EXPECT_EQ(SimCounter("lock"), c.sleeps + c.taken) << "a sleep after each failed attempt";
        // When the attempts run out the word is 0, not pending: the firmware has given the lock
        // back and the last failed attempt left no bit behind.
        EXPECT_EQ(SimGlobalLockWord(), c.taken ? kGlobalLockOwned : 0u);
        // The firmware saw the pending bit when it gave the lock back and said so.
        EXPECT_EQ(sim::BoardGlobalLockFirmware().PendingReleases(), 1u);
        EXPECT_TRUE(SimPm1Status() & sim::pm1::kGlobalLockStatus);
    }
}

TEST_F(GlobalLock, ReleasingWithAWaiterRingsItInThePortsOrder) {
    const uint16_t base = L::kPm1aEventBlock;
    ASSERT_EQ(AcquireGlobalLock(3000), 1u);
    // The firmware asks while we own the lock, so it can only set the pending bit; that bit is
    // what makes the release ring.
    sim::BoardGlobalLockFirmware().WantLock(sim::GlobalLockFirmware::kForever);
    ASSERT_EQ(SimGlobalLockWord(), kGlobalLockOwned | kGlobalLockPending);
    // Other events the operating system has not handled yet.
    sim::BoardPm1EventBlock().RaiseStatus(sim::pm1::kTimerStatus | sim::pm1::kBusMasterStatus |
                                          sim::pm1::kGlobalLockStatus | sim::pm1::kPowerButtonStatus);
    // Clears the lock's enable bit, which the release must then set itself. This has to come after
    // the acquire, which would not try the lock without that bit.
    sim::BoardPm1EventBlock().SetEnable(sim::pm1::kPowerButtonEnable);
    SimClearPortLog();
    ReleaseGlobalLock();

    struct Expected {
        uint16_t port;
        bool write;
        uint32_t value;
    };
    // All accesses are single bytes, so the power button's bits, which sit in the upper bytes,
    // never appear. The status byte reads 0x31: timer 0x01, bus master 0x10 and global lock 0x20.
    // Status bits are cleared by writing 1, so writing 0x31 back would lose the other two events;
    // only 0x20 is written. The doorbell keeps the bits it read and adds 0x80: 0x23 becomes 0xA3.
    const Expected expected[] = {
        {static_cast<uint16_t>(base + 2), false, 0x00},
        {static_cast<uint16_t>(base + 2), true, 0x20},     // global lock enable set
        {base, false, 0x31},
        {base, true, 0x20},                                // only the lock's status bit acknowledged
        {static_cast<uint16_t>(base + 0x30), false, 0x23},
        {static_cast<uint16_t>(base + 0x30), true, 0xA3},  // the release doorbell
    };
    const std::vector<SimPortAccess> log = PortLog();
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].port, expected[i].port);
        EXPECT_EQ(log[i].size, 1);
        EXPECT_EQ(log[i].write != 0, expected[i].write);
        EXPECT_EQ(log[i].value, expected[i].value);
    }
    const sim::Pm1EventBlock& pm1 = sim::BoardPm1EventBlock();
    // The events of others are still pending, and the enable register has gained the lock's bit
    // without losing the power button's.
    EXPECT_EQ(pm1.Status(), sim::pm1::kTimerStatus | sim::pm1::kBusMasterStatus | sim::pm1::kPowerButtonStatus);
    EXPECT_EQ(pm1.Enable(), sim::pm1::kPowerButtonEnable | sim::pm1::kGlobalLockEnable);
    EXPECT_EQ(pm1.DoorbellRings(), 1u);
    // The waiting firmware took the lock on the doorbell.
    EXPECT_TRUE(sim::BoardGlobalLockFirmware().Owns());
    EXPECT_EQ(SimGlobalLockWord(), kGlobalLockOwned);
}

TEST_F(GlobalLock, ReleaseClearsBothBitsWhateverTheWordHeld) {
    struct Case {
        uint32_t word;
        size_t portAccesses;
    };
    // Bit 0 is the pending bit and decides alone whether the six port accesses happen: 3 and 1
    // ring, 2 does not. The upper 30 bits are not the lock's and must survive, as 0xFFFFFFFC
    // shows.
    for (const Case c : {Case{3, 6}, Case{2, 0}, Case{1, 6}, Case{0xFFFFFFFC, 0}}) {
        SCOPED_TRACE(c.word);
        SimSetGlobalLockWord(c.word);
        SimClearPortLog();
        ReleaseGlobalLock();
        EXPECT_EQ(SimGlobalLockWord(), c.word & ~3u);
        EXPECT_EQ(SimPortLogCount(), c.portAccesses);
    }
}

TEST_F(GlobalLock, WithoutTheEnableBitTheLockIsNotTried) {
    sim::BoardPm1EventBlock().SetEnable(sim::pm1::kPowerButtonEnable);
    SimResetCounters();
    EXPECT_EQ(WaitGlobalLockEnabled(5), 0u);
    EXPECT_EQ(SimCounter("sleep"), 5u);
    // The bit is read once before the first sleep and once after each of the 5 sleeps.
    EXPECT_EQ(SimCounter("port_read"), 6u);
    SimResetCounters();
    EXPECT_EQ(AcquireGlobalLock(3000), 0u);
    // The wait for the enable bit has its own limit, apart from the 3000 attempts asked for. When
    // it runs out, the FACS is not even mapped.
    EXPECT_EQ(SimCounter("sleep"), kGlobalLockEnableWaits);
    EXPECT_EQ(SimCounter("map"), 0u);
    EXPECT_EQ(SimCounter("lock"), 0u);
    EXPECT_EQ(SimGlobalLockWord(), 0u);
}

TEST_F(GlobalLock, MissingFirmwareFactsMakeAcquireFail) {
    struct Case {
        const char* what;
        bool hideFadt;
        uint32_t facs;
        uint64_t failing;
    };
    // The last failing address is 16 bytes into the FACS, where ACPI places the global lock word.
    const Case cases[] = {
        {"no FADT", true, static_cast<uint32_t>(L::kFacsAddress), 0},
        {"a FACS address of 0", false, 0, 0},
        {"a FACS that cannot be mapped", false, static_cast<uint32_t>(L::kFacsAddress), L::kFacsAddress + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select("k900b");
        sim::BoardAcpiTables().PlaceTable(L::kFadtAddress,
                                          sim::StandardFadt(c.facs, static_cast<uint32_t>(L::kDsdtAddress)));
        if (c.hideFadt) sim::BoardAcpiTables().HideFromOs("FACP");
        if (c.failing) SimInjectMapFailure(c.failing, 1);
        SimResetCounters();
        EXPECT_EQ(AcquireGlobalLock(3), 0u);
        // A release after a failed acquire must be harmless here: without a reachable lock word
        // there is no pending bit to see, so no port may be written.
        ReleaseGlobalLock();
        EXPECT_EQ(SimCounter("port_write"), 0u);
        EXPECT_EQ(SimGlobalLockWord(), 0u);
    }
}

// A FADT that ends before the FACS and PM1 words names neither, also after
// discovery was reset on a board whose whole FADT had been copied.
TEST_F(GlobalLock, AfterAResetAFadtTooShortForItsWordsNamesNoPortAndNoFacs) {
    // Has the whole FADT copied once, so that words left over from it would show up in the loop as
    // a port or a FACS address.
    ASSERT_EQ(GetPm1EventPort(), L::kPm1aEventBlock);
    // One board for each way to the table: through the firmware table service, and through the
    // walk over memory.
    for (const char* board : {"k900b", "k900b-no-fwtable"}) {
        SCOPED_TRACE(board);
        Select(board);
        std::vector<uint8_t> fadt =
            sim::StandardFadt(static_cast<uint32_t>(L::kFacsAddress), static_cast<uint32_t>(L::kDsdtAddress));
        // Leaves only the 36-byte header; the FACS address would start right behind it, at offset
        // 36. The length word at offset 4 and the checksum are brought in line, so the table is
        // short but still consistent.
        fadt.resize(36);
        sim::PutU32(fadt, 4, 36);
        sim::FixAcpiChecksum(fadt);
        sim::BoardAcpiTables().PlaceTable(L::kFadtAddress, fadt);
        EXPECT_EQ(GetPm1EventPort(), 0u);
        EXPECT_EQ(AcquireGlobalLock(3), 0u);
        EXPECT_EQ(SimGlobalLockWord(), 0u);
    }
}

}  // namespace

namespace {

TEST_F(GlobalLock, AGuardReleasesOnlyALockItTook) {
    struct Case {
        const char* what;
        bool firmwareHolds;
        bool held;
        uint32_t wordInside;
        uint32_t wordAfter;
    };
    const Case cases[] = {
        {"free: taken, and given back at the end of the scope", false, true, kGlobalLockOwned, 0},
        // Not ours: the firmware's ownership and our pending request stay as they were.
        {"held by the firmware: not taken, not released", true, false, kGlobalLockOwned | kGlobalLockPending,
         kGlobalLockOwned | kGlobalLockPending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select("k900b");
        if (c.firmwareHolds) {
            ASSERT_TRUE(sim::BoardGlobalLockFirmware().HoldLock(sim::GlobalLockFirmware::kForever));
        }
        {
            // The inner scope makes the guard's destructor run before the checks that follow it.
            // In the second case a release there would clear both bits, taking the lock away from
            // the firmware.
            GlobalLockGuard lock(3);
            EXPECT_EQ(lock.Held(), c.held);
            EXPECT_EQ(SimGlobalLockWord(), c.wordInside);
        }
        EXPECT_EQ(SimGlobalLockWord(), c.wordAfter);
        EXPECT_EQ(sim::BoardGlobalLockFirmware().Owns(), c.firmwareHolds);
    }
}

// A waiter that came while the guard held the lock is told it is free when the scope ends.
TEST_F(GlobalLock, AGuardsReleaseRingsAWaiter) {
    {
        GlobalLockGuard lock(3000);
        ASSERT_TRUE(lock.Held());
        sim::BoardGlobalLockFirmware().WantLock(sim::GlobalLockFirmware::kForever);
        // The request alone rings nothing; the doorbell waits for the guard's destructor, after
        // which the firmware owns the lock.
        EXPECT_EQ(sim::BoardPm1EventBlock().DoorbellRings(), 0u);
    }
    EXPECT_EQ(sim::BoardPm1EventBlock().DoorbellRings(), 1u);
    EXPECT_TRUE(sim::BoardGlobalLockFirmware().Owns());
}

}  // namespace
