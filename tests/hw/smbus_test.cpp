#include "hw/smbus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hw/hw_status.h"
#include "hw/port_io.h"
#include "sim/control.h"
#include "tests/support/board_probes.h"

using hw::HW_STATUS_DEVICE_ERROR;
using hw::HW_STATUS_SUCCESS;
using hw::PortWriteByte;

namespace {

constexpr uint16_t kBase = 0xEFA0;  // what the board's BIOS assigns
constexpr uint16_t kStatusPort = kBase + 0, kControlPort = kBase + 2, kCommandPort = kBase + 3,
                   kAddressPort = kBase + 4, kData0Port = kBase + 5, kData1Port = kBase + 6,
                   kAuxControlPort = kBase + 13;

using test_support::Counter;
using test_support::FaultKind;

std::vector<SimPortAccess> PortLog() {
    std::vector<SimPortAccess> log(SimPortLogCount());
    for (uint32_t i = 0; i < log.size(); ++i) SimPortLogEntry(i, &log[i]);
    return log;
}

// Keeps the order of the log, so index 0 is the earliest write to that port.
std::vector<SimPortAccess> WritesTo(uint16_t port) {
    std::vector<SimPortAccess> out;
    for (const auto& a : PortLog())
        if (a.write && a.port == port) out.push_back(a);
    return out;
}

SimSmbusStats Stats() {
    SimSmbusStats s{};
    EXPECT_EQ(SimSmbusStatistics(&s), 0);
    return s;
}

// Asks the simulator for the register instead of going through the driver, so it works even while
// bus reads are made to fail.
uint32_t Peek(uint8_t address, uint8_t reg) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(SimSmbusPeek(address, reg, &v), 0) << std::hex << int{address};
    return v;
}

class Smbus : public ::testing::Test {
protected:
    void SetUp() override { SelectBoard("k900b"); }
    void TearDown() override { EXPECT_EQ(SimOpenMappingCount(), 0u); }
    // ASSERT leaves just this helper when the board is unknown; the calling test carries on, with
    // its failure recorded and the old base not forgotten.
    static void SelectBoard(const char* name) {
        ASSERT_EQ(SimSelectBoard(name), 0);
        hw::ForgetSmbusBase();  // a new board: the controller is looked up again
    }
    // Ends every transaction as the controller's owner should find it.
    static void ExpectReleased() {
        // One snapshot serves the three checks, so they describe the same moment.
        const SimSmbusStats s = Stats();
        EXPECT_EQ(s.hostStatus & 0x40, 0) << "in-use semaphore left taken";
        EXPECT_EQ(s.hostStatus & 0x01, 0) << "controller left busy";
        EXPECT_EQ(s.auxControl & 0x01, 0);
    }
};

TEST_F(Smbus, TheControllerIsFoundAtTheFunctionsIoBase) {
    EXPECT_EQ(hw::FindSmbusBase(), kBase);  // the I/O-space indicator bit is masked off
    EXPECT_EQ(Counter("map"), 1u);
    // The result does not matter here; the call is made to show that a transaction after the
    // lookup maps nothing more.
    hw::SmbusReadByte(hw::kSmbusPmic0, 0x29);
    EXPECT_EQ(Counter("map"), 1u) << "the base found is kept";
}

TEST_F(Smbus, BytesAndWordsReachTheDevicesRegisters) {
    // Byte-register devices take a word low byte first into n, n + 1; the input-rail
    // regulator's registers are 16 bits wide.
    EXPECT_EQ(hw::SmbusWriteByte(hw::kSmbusVrController, 0x14, 0x5C), HW_STATUS_SUCCESS);
    EXPECT_EQ(Peek(hw::kSmbusVrController, 0x14), 0x5Cu);
    EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusVrController, 0x14), 0x5C);

    EXPECT_EQ(hw::SmbusWriteWord(hw::kSmbusInputRailRegulator, 0xE4, 0x12AB), HW_STATUS_SUCCESS);
    EXPECT_EQ(Peek(hw::kSmbusInputRailRegulator, 0xE4), 0x12ABu);
    EXPECT_EQ(hw::SmbusReadWord(hw::kSmbusInputRailRegulator, 0xE4), 0x12AB);
    // A byte read of a 16-bit register returns its low half, 0xAB of 0x12AB.
    EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusInputRailRegulator, 0xE4), 0xAB);

    EXPECT_EQ(hw::SmbusWriteWord(hw::kSmbusAuxRegulatorB, 0x02, 0x12AB), HW_STATUS_SUCCESS);
    EXPECT_EQ(Peek(hw::kSmbusAuxRegulatorB, 0x02), 0xABu);
    EXPECT_EQ(Peek(hw::kSmbusAuxRegulatorB, 0x03), 0x12u);
    EXPECT_EQ(hw::SmbusReadWord(hw::kSmbusAuxRegulatorB, 0x02), 0x12AB);

    // The word's low byte goes to host data 0, its high byte to host data 1.
    SimClearPortLog();
    hw::SmbusWriteWord(hw::kSmbusAuxRegulatorA, 0x02, 0x12AB);
    ASSERT_EQ(WritesTo(kData0Port).size(), 1u);
    ASSERT_EQ(WritesTo(kData1Port).size(), 1u);
    EXPECT_EQ(WritesTo(kData0Port)[0].value, 0xABu);
    EXPECT_EQ(WritesTo(kData1Port)[0].value, 0x12u);
    // A byte write leaves host data 1 alone.
    SimClearPortLog();
    hw::SmbusWriteByte(hw::kSmbusAuxRegulatorA, 0x02, 0x33);
    EXPECT_TRUE(WritesTo(kData1Port).empty());
}

TEST_F(Smbus, ReadsSetTheAddressReadBitWritesClearIt) {
    struct Case {
        const char* what;
        void (*run)();
        uint8_t addressByte;
        uint8_t protocol;
    };
    // The address byte is the 7-bit address shifted left by one, with bit 0 set for a read: 0x48
    // becomes 0x91 when read, 0x15 becomes 0x2A when written. The protocol is 0x08 for bytes and
    // 0x0C for words, whatever the direction.
    const Case cases[] = {
        {"read byte", [] { hw::SmbusReadByte(0x48, 0x29); }, 0x91, 0x08},
        {"read word", [] { hw::SmbusReadWord(0x22, 0x21); }, 0x45, 0x0C},
        {"write byte", [] { hw::SmbusWriteByte(0x15, 0x01, 0); }, 0x2A, 0x08},
        {"write word", [] { hw::SmbusWriteWord(0x20, 0x07, 0); }, 0x40, 0x0C},
    };
    for (const Case& c : cases) {
        SimClearPortLog();
        c.run();
        const auto address = WritesTo(kAddressPort);
        ASSERT_EQ(address.size(), 1u) << c.what;
        EXPECT_EQ(address[0].value, c.addressByte) << c.what;
        const auto control = WritesTo(kControlPort);
        // The protocol is written first by itself and then again with the start bit 0x40, for
        // instance 0x08 followed by 0x48.
        ASSERT_EQ(control.size(), 2u) << c.what;
        EXPECT_EQ(control[0].value, c.protocol) << c.what;
        EXPECT_EQ(control[1].value, c.protocol | 0x40u) << c.what;  // then start
        ExpectReleased();
    }
}

TEST_F(Smbus, OneByteWriteInTheControllersOrder) {
    hw::FindSmbusBase();
    SimClearPortLog();
    ASSERT_EQ(hw::SmbusWriteByte(0x10, 0x03, 0x7E), HW_STATUS_SUCCESS);

    // The completion polls (a delay-port read, then the status) collapsed to the last pair.
    std::vector<SimPortAccess> log;
    // The number of polls depends on timing, so it must not affect the comparison. When a new
    // delay read arrives and the entry two back is also one, that earlier pair is dropped: delay,
    // 0x41, delay, 0x42 shrinks to delay, 0x42. The n >= 2 test keeps the index from going below
    // zero.
    for (const auto& a : PortLog()) {
        const size_t n = log.size();
        if (!a.write && a.port == 0xED && n >= 2 && log[n - 2].port == 0xED) log.resize(n - 2);
        log.push_back(a);
    }
    struct Step {
        uint16_t port;
        bool write;
        int value;  // -1: any
    };
    // Reading the status takes the semaphore, so a first read of 0x00 means it was free and is now
    // ours. 0xBF is every bit except 0x40: it clears old status flags without giving up the
    // semaphore, and the closing write of 0x40 releases it. Command, address and data must be in
    // place before the start bit is written. The release comes last, after the flags and the
    // auxiliary control bit have been cleaned up.
    const Step expected[] = {
        {kStatusPort, false, 0x00},  // the semaphore is free ...
        {kStatusPort, false, 0x40},  // ... and the claim read finds it taken by the first read
        {kStatusPort, true, 0xBF},   {kCommandPort, true, 0x03}, {kAddressPort, true, 0x20},
        {kData0Port, true, 0x7E},    {kControlPort, true, 0x08}, {kControlPort, true, 0x48},
        {0xED, false, -1},           {kStatusPort, false, 0x42},  // done
        {kStatusPort, false, 0x42},  // settled
        {kStatusPort, true, 0xBF},   {kAuxControlPort, false, 0x00}, {kAuxControlPort, true, 0x00},
        {kStatusPort, true, 0x40},
    };
    // Must be an ASSERT: the loop indexes expected by the length of log.
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].port, expected[i].port) << i;
        EXPECT_EQ(log[i].write != 0, expected[i].write) << i;
        if (expected[i].value >= 0) {
            EXPECT_EQ(log[i].value, uint32_t(expected[i].value)) << i;
        }
    }
    EXPECT_EQ(Peek(0x10, 0x03), 0x7Eu);
}

TEST_F(Smbus, AbsentDevicesReadZeroAndWritesReportADeviceError) {
    struct Case {
        const char* board;
        uint8_t address;
    };
    for (const Case& c : {Case{"k900b-no-pmic", hw::kSmbusPmic0}, Case{"k900b-no-vr", hw::kSmbusVrController}}) {
        SelectBoard(c.board);
        SCOPED_TRACE(c.board);
        const uint8_t address = c.address;
        // These overloads return the value alone, so an absent device looks the same as a register
        // holding 0. The overloads with an output pointer tell the two apart by status.
        EXPECT_EQ(hw::SmbusReadByte(address, 0x29), 0);
        EXPECT_EQ(hw::SmbusReadWord(address, 0x29), 0);
        uint8_t byte = 0xEE;
        uint16_t word = 0xEEEE;
        EXPECT_EQ(hw::SmbusReadByte(address, 0x29, &byte), HW_STATUS_DEVICE_ERROR);
        EXPECT_EQ(hw::SmbusReadWord(address, 0x29, &word), HW_STATUS_DEVICE_ERROR);
        // A failed read sets the output to 0, replacing the 0xEE seed, unlike the MMIO reads,
        // which leave it alone.
        EXPECT_EQ(byte, 0);
        EXPECT_EQ(word, 0);
        EXPECT_EQ(hw::SmbusWriteByte(address, 0x29, 1), HW_STATUS_DEVICE_ERROR);
        EXPECT_EQ(hw::SmbusWriteWord(address, 0x29, 1), HW_STATUS_DEVICE_ERROR);
        // Two plain reads, two reads with status and two writes make six calls, each refused once,
        // so the driver does not retry.
        EXPECT_EQ(Stats().notAcknowledged, 6u);
        ExpectReleased();
    }
    // Which PMICs answer is the board's.
    SelectBoard("k900b-pmic-49-4b");
    // Indexed by address minus 0x48, so 0x49 and 0x4B answer. With four entries, it must grow if
    // kSmbusPmicCount goes above 4.
    const uint8_t present[] = {0, 1, 0, 1};
    for (uint8_t n = 0; n < hw::kSmbusPmicCount; ++n) {
        uint8_t v = 0;
        EXPECT_EQ(hw::SmbusReadByte(0x48 + n, 0x29, &v) == HW_STATUS_SUCCESS, present[n] == 1) << int{n};
        // Relies on register 0x29 holding a nonzero value on the PMICs that are present.
        EXPECT_EQ(v != 0, present[n] == 1) << int{n};
    }
}

TEST_F(Smbus, EveryTransactionEndsReleasedFailedOnesIncluded) {
    struct Case {
        const char* fault;  // null: none
        uint32_t status;
    };
    const Case cases[] = {
        {nullptr, HW_STATUS_SUCCESS},
        {"smbus_nack", HW_STATUS_DEVICE_ERROR},
        {"smbus_bus_error", HW_STATUS_DEVICE_ERROR},
        {"smbus_no_completion", HW_STATUS_DEVICE_ERROR},  // given up after the status polls
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "none");
        SimClearFaults();
        if (c.fault) SimArmFault(FaultKind(c.fault), 0, 1);
        // Set before the transaction so that ExpectReleased can show the driver clears the bit,
        // even when the transaction fails.
        PortWriteByte(kAuxControlPort, 0x01);  // left set by someone else
        uint8_t data = 0xEE;
        EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusPmic0, 0x21, &data), c.status);
        EXPECT_EQ(data, c.status == HW_STATUS_SUCCESS ? 0x78 : 0);
        if (c.fault) {
            // Without this check, a fault that was armed but not reached would go unnoticed.
            EXPECT_EQ(SimFaultsInjected(FaultKind(c.fault)), 1u);
        }
        ExpectReleased();
        EXPECT_EQ(Stats().collisions, 0u);
    }
    // The next transaction after the failures runs normally.
    EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusPmic0, 0x21), 0x78);
}

TEST_F(Smbus, AFailedReadDoesNotStopTheNextWrite) {
    // The large count keeps reads failing for the whole test, while writes to the same device
    // still go through. A caller can therefore write even though it could not fetch the old value.
    SimArmFault(FaultKind("smbus_read_nack"), 0, 0xFFFFFFFF);
    uint8_t old = 0xEE;
    EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusPmic0, 0x21, &old), HW_STATUS_DEVICE_ERROR);
    EXPECT_EQ(old, 0);
    EXPECT_EQ(hw::SmbusWriteByte(hw::kSmbusPmic0, 0x21, 0x50), HW_STATUS_SUCCESS);
    EXPECT_EQ(Peek(hw::kSmbusPmic0, 0x21), 0x50u);
}

TEST_F(Smbus, ASemaphoreHeldForAWhileIsWaitedFor) {
    ASSERT_EQ(SimSmbusFirmwareHold(30, 1), 0);  // the firmware's own transaction, 30 ms
    const uint64_t start = SimVirtualTimeUs();
    EXPECT_EQ(hw::SmbusWriteByte(hw::kSmbusVrController, 0x14, 0x40), HW_STATUS_SUCCESS);
    EXPECT_GE(SimVirtualTimeUs() - start, 30000u);
    // The upper bound shows that the wait ends soon after the firmware lets go, instead of running
    // through the full 1000 passes, about a second.
    EXPECT_LT(SimVirtualTimeUs() - start, 40000u);
    EXPECT_EQ(Peek(hw::kSmbusVrController, 0x14), 0x40u);
    EXPECT_EQ(Stats().collisions, 0u);
    ExpectReleased();
}

TEST_F(Smbus, AControllerBusyWithAnotherAgentsTransactionIsLeftAlone) {
    // The hold outlasts the test, and the second argument 1 makes the controller busy as well as
    // claimed. This is the case in which the driver must give up rather than take over.
    ASSERT_EQ(SimSmbusFirmwareHold(0xFFFFFFFF, 1), 0);
    hw::FindSmbusBase();
    SimClearPortLog();
    const uint64_t start = SimVirtualTimeUs();
    uint8_t data = 0xEE;
    EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusVrController, 0x14, &data), HW_STATUS_DEVICE_ERROR);
    EXPECT_EQ(data, 0);
    EXPECT_EQ(hw::SmbusWriteByte(hw::kSmbusVrController, 0x14, 0x40), HW_STATUS_DEVICE_ERROR);
    // Both calls wait out their own second, so a read and a write together take at least 2,000,000
    // microseconds.
    EXPECT_GE(SimVirtualTimeUs() - start, 2 * 1000000u) << "1000 passes of 1 ms each";
    // Reads of the controller's ports are allowed, since waiting needs them. A write could disturb
    // the running transaction or, with 0x40 to the status port, release a semaphore that belongs
    // to the firmware.
    for (const auto& a : PortLog())
        EXPECT_FALSE(a.write && a.port >= kBase && a.port < kBase + 0x20) << std::hex << a.port;
    const SimSmbusStats s = Stats();
    EXPECT_EQ(s.transactions, 1u) << "only the firmware's";
    EXPECT_EQ(s.collisions, 0u);
    EXPECT_EQ(s.hostStatus & 0x41, 0x41) << "still the firmware's, still running";
    EXPECT_EQ(Peek(hw::kSmbusVrController, 0x14), 0u);
}

// Only after 1000 whole milliseconds: also where the OS ends sleeps early, or its tick count wraps meanwhile.
TEST_F(Smbus, AStaleSemaphoreOnAnIdleControllerIsOverridden) {
    for (const char* board : {"k900b", "k900b-short-sleeps", "k900b-tick-wrap"}) {
        SCOPED_TRACE(board);
        SelectBoard(board);
        ASSERT_EQ(SimSmbusFirmwareHold(0xFFFFFFFF, 0), 0);
        const uint64_t start = SimVirtualTimeUs();
        EXPECT_EQ(hw::SmbusWriteByte(hw::kSmbusVrController, 0x14, 0x40), HW_STATUS_SUCCESS);
        EXPECT_GE(SimVirtualTimeUs() - start, 1000000u);
        EXPECT_EQ(Peek(hw::kSmbusVrController, 0x14), 0x40u);
        ExpectReleased();
    }
}

TEST_F(Smbus, WithoutAControllerNoPortIsTouchedAndTheNextCallLooksAgain) {
    struct Case {
        const char* board;
        bool mapFailure;
    };
    // Three ways to end without a base: no controller function, a base register of 0, and a window
    // that cannot be mapped. Callers see the same results in each.
    for (const Case& c : {Case{"k900b-no-smbus", false}, Case{"k900b-smbus-base0", false}, Case{"k900b", true}}) {
        SCOPED_TRACE(c.board);
        SelectBoard(c.board);
        // 0xC00FC020 is the controller's base register, at device 31, function 4, offset 0x20 in
        // the configuration window.
        if (c.mapFailure) SimInjectMapFailure(0xC00FC020, 2);
        EXPECT_EQ(hw::FindSmbusBase(), 0);
        EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusPmic0, 0x29), 0);
        EXPECT_EQ(hw::SmbusReadWord(hw::kSmbusPmic0, 0x29), 0);
        EXPECT_EQ(hw::SmbusWriteByte(hw::kSmbusPmic0, 0x29, 1), HW_STATUS_DEVICE_ERROR);
        EXPECT_EQ(hw::SmbusWriteWord(hw::kSmbusPmic0, 0x29, 1), HW_STATUS_DEVICE_ERROR);
        EXPECT_EQ(SimPortLogCount(), 0u);
        // One lookup by FindSmbusBase and one by each of the four operations; attempts that fail
        // are counted too.
        EXPECT_EQ(Counter("map"), 5u) << "nothing kept: every call probes";
        EXPECT_EQ(Counter("smbus_transaction"), 0u);
    }
    // Once the window maps again the controller is found and kept.
    SimClearMapFailures();
    // The board is still the last one of the loop and nothing resets the driver here, so it
    // recovers without ForgetSmbusBase. The first read adds the sixth mapping and the second adds
    // none.
    EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusPmic0, 0x21), 0x78);
    EXPECT_EQ(hw::SmbusReadByte(hw::kSmbusPmic0, 0x21), 0x78);
    EXPECT_EQ(Counter("map"), 6u);
}

TEST_F(Smbus, EachOperationIsOneTransactionOfItsBusTime) {
    struct Case {
        const char* what;
        void (*run)();
        uint64_t busUs;
    };
    const Case cases[] = {
        {"write byte", [] { hw::SmbusWriteByte(0x20, 0x14, 1); }, 340},
        {"read byte", [] { hw::SmbusReadByte(0x20, 0x14); }, 440},
        {"write word", [] { hw::SmbusWriteWord(0x22, 0x21, 1); }, 530},
        {"read word", [] { hw::SmbusReadWord(0x22, 0x21); }, 530},
    };
    // Done before the loop so that the base lookup does not count towards the first case's time.
    hw::FindSmbusBase();
    for (const Case& c : cases) {
        SimResetCounters();
        const uint64_t start = SimVirtualTimeUs();
        c.run();
        const uint64_t took = SimVirtualTimeUs() - start;
        EXPECT_EQ(Counter("smbus_transaction"), 1u) << c.what;
        EXPECT_GE(took, c.busUs) << c.what;
        // The margin of 40 microseconds is far below the shortest bus time, 340, so a second
        // transaction or a 1 ms wait pass would exceed it.
        EXPECT_LT(took, c.busUs + 40) << c.what << ": polling adds little to the bus time";
    }
}

// An update is one read and one write built from it; a failed read writes nothing, and a
// failed write leaves the register as it was.
TEST_F(Smbus, AnUpdateChangesOnlyItsBitsInOneReadAndOneWrite) {
    struct Case {
        const char* what;
        bool word;
        uint8_t address, command;
        uint16_t before, clear, set;
        const char* fault;  // armed on the update's first transaction plus `skip`; null: none
        uint32_t skip;
        uint32_t status;
        uint16_t after;
        uint64_t transactions;
    };
    constexpr uint8_t kVr = hw::kSmbusVrController, kRail = hw::kSmbusInputRailRegulator;
    const Case cases[] = {
        {"byte", false, kVr, 0x14, 0xA5, 0x0F, 0x03, nullptr, 0, HW_STATUS_SUCCESS, 0xA3, 2},
        {"byte, set only", false, kVr, 0x14, 0x80, 0x00, 0x01, nullptr, 0, HW_STATUS_SUCCESS, 0x81, 2},
        {"byte, every bit cleared still reads", false, kVr, 0x14, 0x5A, 0xFF, 0x3C, nullptr, 0, HW_STATUS_SUCCESS,
         0x3C, 2},
        {"word", true, kRail, 0xE4, 0x12AB, 0x00FF, 0x0042, nullptr, 0, HW_STATUS_SUCCESS, 0x1242, 2},
        {"byte, read refused", false, kVr, 0x14, 0xA5, 0x0F, 0x03, "smbus_read_nack", 0, HW_STATUS_DEVICE_ERROR,
         0xA5, 1},
        {"word, read refused", true, kRail, 0xE4, 0x12AB, 0x00FF, 0x0042, "smbus_read_nack", 0,
         HW_STATUS_DEVICE_ERROR, 0x12AB, 1},
        {"byte, write refused", false, kVr, 0x14, 0xA5, 0x0F, 0x03, "smbus_nack", 1, HW_STATUS_DEVICE_ERROR, 0xA5, 2},
        {"word, write refused", true, kRail, 0xE4, 0x12AB, 0x00FF, 0x0042, "smbus_nack", 1, HW_STATUS_DEVICE_ERROR,
         0x12AB, 2},
    };
    hw::FindSmbusBase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimClearFaults();
        ASSERT_EQ(SimSmbusPoke(c.address, c.command, c.before), 0);
        if (c.fault) SimArmFault(FaultKind(c.fault), c.skip, 1);
        SimResetCounters();
        const uint32_t status =
            c.word ? hw::SmbusUpdateWord(c.address, c.command, c.clear, c.set)
                   : hw::SmbusUpdateByte(c.address, c.command, static_cast<uint8_t>(c.clear),
                                         static_cast<uint8_t>(c.set));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Peek(c.address, c.command), c.after);
        EXPECT_EQ(Counter("smbus_transaction"), c.transactions);
        ExpectReleased();
    }
}

// The traced update names the value it is about to write, and only once it has one.
TEST_F(Smbus, ATracedUpdateTracesTheValueBeforeItsWrite) {
    hw::FindSmbusBase();
    for (const bool readRefused : {false, true}) {
        SCOPED_TRACE(readRefused ? "read refused" : "read answered");
        SimClearFaults();
        ASSERT_EQ(SimSmbusPoke(hw::kSmbusInputRailRegulator, 0x1B, 0xA7), 0);
        if (readRefused) SimArmFault(FaultKind("smbus_read_nack"), 0, 1);
        SimClearTrace();
        hw::SmbusUpdateByte(hw::kSmbusInputRailRegulator, 0x1B, 0x0F, 0x02, "index 0x%x bData=%x \n", 5);
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
        if (readRefused) {
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"index 0x5 bData=A2 \r\n"});
        }
    }
}

}  // namespace
