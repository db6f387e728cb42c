// The flash service requests of the update module against the simulated
// BIOS and flash chip, with the module's services linked in directly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flash/flash_interface.h"
#include "flash/module_state.h"
#include "sim/core/board.h"
#include "sim/control.h"

using namespace floq;

namespace {

constexpr uint32_t kUsMain = 0x01290000;

// The segment record is packed: its fields are read by value.
template <class T>
T Field(T value) {
    // The comparison macros take their arguments by reference, and a packed field cannot be bound
    // to an ordinary reference. The returned copy can.
    return value;
}

uint64_t Count(sim::Counter c) { return sim::Board::Instance().Count().Get(c); }

// Returns the logged writes to a port in order. Comparing the whole list also catches a repeated,
// extra or misplaced write.
std::vector<uint8_t> History(uint16_t port) {
    std::vector<uint8_t> h;
    for (uint32_t i = 0; i < SimPortHistoryCount(port); ++i) h.push_back(static_cast<uint8_t>(SimPortHistoryAt(port, i)));
    return h;
}

// Looks at the simulated chip without going through the service, so it works outside begin and end
// and adds nothing to the SMI count.
std::vector<uint8_t> Chip(uint32_t offset, uint32_t length) {
    std::vector<uint8_t> b(length);
    EXPECT_EQ(SimFlashRead(offset, b.data(), length), 0);
    return b;
}

SimFlashServiceStats ServiceStats() {
    SimFlashServiceStats s{};
    EXPECT_EQ(SimFlashServiceStatistics(&s), 0);
    return s;
}

class FlashService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SimSelectBoard("k900b-no-kopw"), 0);
        // These globals outlive a single test, so each test starts from the same state: no
        // validation run, a non-zero callback value, which enables the segment callbacks, and a
        // block count of 5 that can be seen to move either way.
        g_module.flags = 0;
        g_module.callbackValue = 0x1234;
        FLOQ_block_count = 5;
        ASSERT_EQ(OpenFlashInterface(), kOk);
    }
    void TearDown() override { CloseFlashInterface(); }

    // Steps by 7 and wraps at 256: seed 3 gives 3, 10, 17 and so on. As 7 is odd, 256 bytes in a
    // row contain every value once.
    std::vector<uint8_t> Pattern(uint32_t n, uint8_t seed) {
        std::vector<uint8_t> p(n);
        for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
        return p;
    }
    // Lists the sub-function of each recorded segment callback in order, which shows which
    // requests called back.
    std::vector<uint8_t> SubFunctions() {
        std::vector<uint8_t> s;
        for (const auto& r : sim::Board::Instance().SegmentRecords()) s.push_back(r.subFunction);
        return s;
    }
};

TEST_F(FlashService, EraseWriteReadRoundTripThroughTheBios) {
    const auto data = Pattern(0x1000, 3);
    // A non-zero value is planted so that the 0 expected later proves a write and not an untouched
    // cell.
    SimCmosWrite(0x78, 0x55);
    FlashBegin();
    FlashErase(kUsMain, 0x1000);
    FlashWrite(kUsMain, 0x1000, data.data());
    FlashRead(kUsMain, 0x1000);
    EXPECT_EQ(std::memcmp(FlashData(), data.data(), data.size()), 0) << "the read leaves the data in the buffer";
    FlashEnd();

    EXPECT_EQ(Chip(kUsMain, 0x1000), data);
    EXPECT_EQ(SimFlashWindowDifferences(), 0u);
    // Erase, write and read leave marks here. Begin and end do not, although the callback records
    // below include them as 0x20 and 0x24.
    EXPECT_EQ(History(0xE0), (std::vector<uint8_t>{0x22, 0x23, 0x21}));
    EXPECT_TRUE(History(0x80).empty()) << "no failure marks";
    EXPECT_EQ(SimCmosRead(0x78), 0);
    EXPECT_EQ(SubFunctions(), (std::vector<uint8_t>{0x20, 0x22, 0x23, 0x21, 0x24}));
    const auto& records = sim::Board::Instance().SegmentRecords();
    EXPECT_NE(Field(records[0].dataAddress), 0u);
    // The records follow the request order, so index 2 is the write, after begin and erase.
    EXPECT_EQ(Field(records[2].flashOffset), kUsMain);
    EXPECT_EQ(Field(records[2].byteCount), 0x1000u);
    EXPECT_EQ(Field(records[2].checksum), WriteChecksum(data.data(), 0x1000));
    // Record 3 is the read. It sets no checksum, so the one from the write is still there.
    EXPECT_EQ(Field(records[3].checksum), Field(records[2].checksum)) << "fields a request does not set keep their values";
    EXPECT_EQ(Count(sim::Counter::FlashErase), 1u);
    EXPECT_EQ(Count(sim::Counter::FlashProgram), 1u);
    // One SMI for each of the five requests.
    EXPECT_EQ(Count(sim::Counter::Smi), 5u);
    EXPECT_EQ(FLOQ_block_count, 4u) << "a write counts one block down";
    const auto s = ServiceStats();
    EXPECT_EQ(s.begins + s.erases + s.writes + s.reads + s.ends, 5u);
    EXPECT_EQ(s.open, 0u);
}

TEST_F(FlashService, WritingOverUnerasedDataOnlyClearsBits) {
    const auto before = Chip(kUsMain, 0x1000);
    const auto data = Pattern(0x1000, 0x5A);
    FlashBegin();
    FlashWrite(kUsMain, 0x1000, data.data());
    FlashEnd();
    const auto after = Chip(kUsMain, 0x1000);
    // Programming flash can turn a 1 into a 0 but not back, so the result is the AND of old and
    // new: 0x5A written over 0x0F leaves 0x0A. The assertion stops at the first wrong byte instead
    // of reporting thousands.
    for (uint32_t i = 0; i < 0x1000; ++i) ASSERT_EQ(after[i], before[i] & data[i]) << "byte " << i;
    // On an erased block, all 0xFF, the AND would equal the new data and the loop above would
    // prove nothing.
    EXPECT_NE(after, data) << "the fixture's block must not be erased already";
}

TEST_F(FlashService, FailedOrUnservedRequestsLeaveTheirPostMarks) {
    const auto data = Pattern(0x1000, 1);
    // Outside begin/end the BIOS keeps the flash write-protected.
    FlashErase(kUsMain, 0x1000);
    FlashWrite(kUsMain, 0x1000, data.data());
    // 0xCC marks the failed erase and 0xDD the failed write. The three rounds of this test reach
    // the same marks by different causes.
    EXPECT_EQ(History(0x80), (std::vector<uint8_t>{0xCC, 0xDD}));

    // The history accumulates, so it is emptied before each further round.
    SimClearPortHistory(0x80);
    FlashBegin();
    sim::Board::Instance().Faults().Arm(sim::FaultKind::FlashEraseFailure, 0, 1);
    sim::Board::Instance().Faults().Arm(sim::FaultKind::FlashWriteFailure, 0, 1);
    FlashErase(kUsMain, 0x1000);
    FlashWrite(kUsMain, 0x1000, data.data());
    EXPECT_EQ(History(0x80), (std::vector<uint8_t>{0xCC, 0xDD}));

    // After a power cut no handler answers: the preset status must not read as success.
    SimClearPortHistory(0x80);
    sim::Board::Instance().Faults().Arm(sim::FaultKind::PowerCut, 0, 1);
    FlashErase(kUsMain, 0x1000);
    FlashWrite(kUsMain, 0x1000, data.data());
    EXPECT_EQ(History(0x80), (std::vector<uint8_t>{0xCC, 0xDD}));
    // Covers all three rounds: not one of the failed requests changed the chip.
    EXPECT_EQ(Count(sim::Counter::FlashErase), 0u);
    EXPECT_EQ(Count(sim::Counter::FlashProgram), 0u);
}

TEST_F(FlashService, ValidationRunSendsOnlyReadsAndClearNv) {
    // The flag is set after the interface was opened, so it is looked at for each request and not
    // only on opening.
    g_module.flags = UPD_VALIDATE_ONLY;
    const auto before = Chip(kUsMain, 0x1000);
    const auto data = Pattern(0x1000, 9);
    SimCmosWrite(0x78, 0x55);
    FlashBegin();
    FlashErase(kUsMain, 0x1000);
    FlashWrite(kUsMain, 0x1000, data.data());
    FlashRead(kUsMain, 0x1000);
    EXPECT_EQ(std::memcmp(FlashData(), before.data(), before.size()), 0) << "reads still read";
    ClearNvRequest();
    FlashEnd();

    EXPECT_EQ(FLOQ_block_count, 6u) << "a write in a validation run counts a block up";
    // The read and the ClearNV request. Begin, erase, write and end return without an SMI.
    EXPECT_EQ(Count(sim::Counter::Smi), 2u);
    const auto s = ServiceStats();
    EXPECT_EQ(s.reads, 1u);
    EXPECT_EQ(s.clearNv, 1u);
    EXPECT_EQ(s.begins + s.ends + s.erases + s.writes, 0u);
    EXPECT_EQ(History(0xE0), (std::vector<uint8_t>{0x21})) << "ClearNV leaves no sub-function mark";
    EXPECT_EQ(SubFunctions(), (std::vector<uint8_t>{0x21})) << "only the read calls back";
    EXPECT_EQ(SimCmosRead(0x78), 0) << "the CMOS mark is made in a validation run too";
    EXPECT_EQ(Chip(kUsMain, 0x1000), before);
    // Eight bytes are the seven letters and the terminating zero.
    EXPECT_EQ(std::memcmp(FlashData(), "ClearNV", 8), 0);
}

TEST_F(FlashService, EraseRangeGoesIn4KiBRequests) {
    FlashBegin();
    // 0x2800 bytes split into 0x1000, 0x1000 and a last request of 0x800.
    EraseRange(0x01000000, 0x2800);
    FlashEnd();
    const auto& r = sim::Board::Instance().SegmentRecords();
    ASSERT_EQ(r.size(), 5u);
    const uint32_t offsets[] = {0x01000000, 0x01001000, 0x01002000}, counts[] = {0x1000, 0x1000, 0x800};
    for (int i = 0; i < 3; ++i) {
        // Record 0 belongs to the begin request, hence the index shifted by one.
        EXPECT_EQ(Field(r[1 + i].subFunction), 0x22);
        EXPECT_EQ(Field(r[1 + i].flashOffset), offsets[i]);
        EXPECT_EQ(Field(r[1 + i].byteCount), counts[i]);
    }
    EXPECT_EQ(Count(sim::Counter::FlashErase), 3u);
    EXPECT_EQ(Chip(0x01000000, 0x3000), std::vector<uint8_t>(0x3000, 0xFF));
}

TEST_F(FlashService, WriteChecksumSumsWholeWordsOnly) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF, 0xFF, 0xFF, 0xFF};
    // The sum takes little-endian 32-bit words and is then complemented: 01 02 03 04 is read as
    // 0x04030201.
    EXPECT_EQ(WriteChecksum(bytes, 4), ~0x04030201u);
    EXPECT_EQ(WriteChecksum(bytes, 6), ~0x04030201u) << "a 2-byte tail is not summed";
    EXPECT_EQ(WriteChecksum(bytes, 8), ~(0x04030201u + 0x08070605u));
    // 0x08070605 + 0xFFFFFFFF wraps to 0x08070604, so the result is 0xF7F8F9FB.
    EXPECT_EQ(WriteChecksum(bytes + 4, 8), ~(0x08070605u + 0xFFFFFFFFu)) << "the sum wraps";
    // Three bytes hold no whole word: the sum stays 0 and its complement is all ones.
    EXPECT_EQ(WriteChecksum(bytes, 3), 0xFFFFFFFFu);

    FlashBegin();
    FlashWrite(kUsMain + 40, 6, bytes);
    // The record announces all 6 bytes while its checksum covers only the first 4.
    EXPECT_EQ(Field(SegmentRecord().checksum), ~0x04030201u);
    EXPECT_EQ(Field(SegmentRecord().byteCount), 6u);
}

TEST_F(FlashService, NoCallbacksWithoutACallbackValueAndTheWriteModeOption) {
    g_module.callbackValue = 0;
    const auto data = Pattern(16, 0);
    FlashBegin();
    FlashWrite(kUsMain, 16, data.data());
    // The option is in force for the second write only.
    SetWriteMode(true);
    FlashWrite(kUsMain + 16, 16, data.data());
    SetWriteMode(false);
    FlashWrite(kUsMain + 32, 16, data.data());
    FlashEnd();
    EXPECT_EQ(SimSegmentCallbackCount(), 0u);
    const auto s = ServiceStats();
    EXPECT_EQ(s.writes, 3u);
    EXPECT_EQ(s.writesWithOption, 1u);
    // The last write carried no option, so switching the mode off really clears it in the next
    // request.
    EXPECT_EQ(s.lastOptions, 0u);
}

TEST_F(FlashService, ClosingReleasesTheCallsBuffersAndAFailedOpenLeavesNothing) {
    // SetUp has opened the interface once, so closing it here gives the baseline that later counts
    // are compared with.
    CloseFlashInterface();
    // What stays are the secure-flash buffers, set up once for the module's life.
    const uint32_t mappings = SimOpenMappingCount(), allocations = SimLiveAllocationCount();
    ASSERT_EQ(OpenFlashInterface(), kOk);
    EXPECT_EQ(SimOpenMappingCount(), mappings + 3) << "window, data buffer, request block";
    // Two allocations against three mappings, since the flash window is mapped but not allocated.
    EXPECT_EQ(SimLiveAllocationCount(), allocations + 2);
    CloseFlashInterface();
    EXPECT_EQ(SimOpenMappingCount(), mappings);
    EXPECT_EQ(SimLiveAllocationCount(), allocations);

    SimInjectMapFailure(0xFE000000, 1);
    // Empties the message so that the text compared below must come from the failing open.
    SetMessage("");
    EXPECT_EQ(OpenFlashInterface(), kErrDriver);
    EXPECT_STREQ(FLOQ_message, "Driver shell error.");
    EXPECT_EQ(SimOpenMappingCount(), mappings);
    SimClearMapFailures();

    SimInjectMapFailure(0x60000000, 0x800000);  // the whole allocation pool
    EXPECT_EQ(OpenFlashInterface(), kErrDriver);
    EXPECT_EQ(SimOpenMappingCount(), mappings);
    // Memory obtained before the mapping failed has to be given back as well.
    EXPECT_EQ(SimLiveAllocationCount(), allocations);
    SimClearMapFailures();

    // A buffer whose address goes to the BIOS in 32 bits must lie below 4 GiB.
    if (sizeof(void*) == 8) {
        // Only a 64-bit build can be handed an address that does not fit into 32 bits.
        SimAllocateAbove4G(1);
        EXPECT_EQ(OpenFlashInterface(), kErrDriver);
        EXPECT_EQ(SimOpenMappingCount(), mappings);
        EXPECT_EQ(SimLiveAllocationCount(), allocations);
        SimAllocateAbove4G(0);
    }
    // Shows that none of the failures blocks a later open, and leaves the interface open for
    // TearDown to close.
    ASSERT_EQ(OpenFlashInterface(), kOk);
}

}  // namespace
