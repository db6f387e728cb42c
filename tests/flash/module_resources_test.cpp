// What the module maps and allocates, per exported call, on boards with and
// without the BIOS's own buffers.
#include "module_fixture.h"
#include "sim/firmware/flash_buffers.h"
#include "sim/chipset/memory_map.h"

namespace {

class OwnBuffers : public UpdateModule {
protected:
    const char* BoardName() const override { return "k900b-no-kopw"; }
    void SetUp() override {
        UpdateModule::SetUp();
        CallerId() = 0x0100;
    }
};

TEST_F(OwnBuffers, EachCallAllocatesItsFlashBuffersAndFreesThem) {
    ASSERT_EQ(Check(), 0u);
    ExpectOnlySecureFlashBuffersHeld();
    const uint64_t allocations = Counter(sim::Counter::Allocate), frees = Counter(sim::Counter::Free);
    ASSERT_EQ(Check(), 0u);
    // Data buffer, request block and the record-store work buffer; the "KOPW" lookup ran once, before.
    EXPECT_EQ(Counter(sim::Counter::Allocate) - allocations, 3u);
    EXPECT_EQ(Counter(sim::Counter::Free) - frees, 3u);
    EXPECT_EQ(Counter(sim::Counter::FreeUnknown) + Counter(sim::Counter::UnmapUnknown), 0u);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(OwnBuffers, FailedOpeningsUndoTheirOwnWork) {
    SimInjectMapFailure(0xFE000000, 1);
    EXPECT_EQ(Check(), 0x80000020u);
    EXPECT_EQ(Message(), "Driver shell error.");
    EXPECT_EQ(SimOpenMappingCount(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 0u);
    SimClearMapFailures();

    // The secure-flash set-up fails at its third buffer: the first two go back.
    SimInjectMapFailure(sim::kAllocationPoolBase + 0x2000, 1);
    EXPECT_EQ(Check(), 0x80000020u);
    EXPECT_EQ(SimOpenMappingCount(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 0u);
    SimClearMapFailures();

    EXPECT_EQ(Check(), 0u) << "the set-up is tried again";
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(OwnBuffers, BuffersAbove4GiBOnlyWhereTheAddressTravelsIn64Bits) {
    if (sizeof(void*) == 4) GTEST_SKIP() << "a 32-bit driver hands out 32-bit addresses";
    SimAllocateAbove4G(1);
    // The secure-flash buffers may lie anywhere; the flash data buffer may not.
    EXPECT_EQ(Check(), 0x80000020u);
    EXPECT_EQ(SimLiveAllocationCount(), 4u);
    SimAllocateAbove4G(0);
    ASSERT_EQ(Check(), 0u) << "the capability and capsule requests reach the BIOS with both address halves";
    bool high = false;
    for (const auto& [h, m] : sim::Board::Instance().Memory().OpenMappings()) high = high || m.phys >= (1ull << 32);
    EXPECT_TRUE(high);
    // The secure-flash requests carry the address in words 1 (low) and 2 (high half).
    uint32_t secure = 0;
    for (uint32_t i = 0; i < SimSmiLogCount(); ++i) {
        uint8_t command = 0;
        uint32_t w[7];
        ASSERT_EQ(SimSmiLogEntry(i, &command, w), 0);
        if (command < 0x1D || command > 0x1F) continue;
        ++secure;
        EXPECT_EQ(w[2], 1u) << "the pool above 4 GiB starts at 0x1'0000'0000";
    }
    EXPECT_EQ(secure, 1u + 0x201u + 1u);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(OwnBuffers, SegmentCallbacksFollowTheLastCallbackValue) {
    uint32_t answer = 0;
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    EXPECT_EQ(SimSegmentCallbackCount(), 0u) << "no callback value before the first update call";
    ASSERT_EQ(Check(0, 0x4000), 0u);
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    EXPECT_EQ(SimSegmentCallbackCount(), 1u) << "the read (begin and end send nothing after a validation run)";
    ASSERT_EQ(Check(0, 0), 0u);
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    EXPECT_EQ(SimSegmentCallbackCount(), 1u);
}

}  // namespace
