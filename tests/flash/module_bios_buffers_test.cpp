// Boards whose DSDT announces the BIOS's own buffers ("KOPW", "KOTR"), and
// DSDTs that announce them oddly.
#include <cstring>
#include <map>

#include "module_fixture.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/firmware/flash_buffers.h"
#include "sim/chipset/memory_map.h"
#include "sim/firmware/variable_mailbox.h"

namespace {

namespace layout = sim::layout;

// Runs the loaded update module on a board whose BIOS offers its own buffers. How many allocations
// stay alive then tells whether the module used those or made its own.
class BiosBuffers : public UpdateModule {
protected:
    void SetUp() override {
        UpdateModule::SetUp();
        CallerId() = 0x0100;
    }
    // Reads physical memory through the simulator, so a test sees what lies in the BIOS's buffers
    // without asking the module.
    uint8_t PhysByte(uint64_t address) {
        uint8_t b = 0;
        EXPECT_EQ(SimReadPhys(address, &b, 1), 0);
        return b;
    }
};

TEST_F(BiosBuffers, EveryRequestCarriesTheRecordsAddresses) {
    uint32_t answer = 0;
    ASSERT_EQ(Check(0, 0x4000), 0u);
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    // The capability answer and the verification request sit in the BIOS's buffers.
    EXPECT_EQ(PhysByte(layout::kCapabilityBuffer), 0x01);
    EXPECT_EQ(PhysByte(layout::kVerifyRequest), 2) << "policy byte";
    EXPECT_EQ(PhysByte(layout::kVerifyRequest + 29), 0) << "accepted";
    EXPECT_EQ(PhysByte(layout::kCapsuleLoadRequest + 16), 0) << "last piece accepted";
    uint32_t requestData = 0;
    ASSERT_EQ(SimReadPhys(layout::kFlashRequestBlock, &requestData, 4), 0);
    // The request block begins with the address of the data buffer, which must be the BIOS's and
    // not one from the allocation pool.
    EXPECT_EQ(requestData, uint32_t(layout::kFlashDataBuffer));
    uint8_t record[17];
    ASSERT_EQ(SimSegmentRecordAt(0, record), 0);
    uint32_t dataAddress;
    // The data address is in the first four bytes of the raw 17-byte record; memcpy avoids reading
    // it through a misaligned pointer.
    std::memcpy(&dataAddress, record, 4);
    EXPECT_EQ(dataAddress, 0u) << "a validation run's read sets no data address in the record";
    ExpectOnlySecureFlashBuffersHeld();
    EXPECT_EQ(SimLiveAllocationCount(), 0u) << "nothing of the module's own is kept";
}

TEST_F(BiosBuffers, RegisterImagesNameEachServicesBuffer) {
    uint32_t answer = 0;
    ASSERT_EQ(Check(), 0u);
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    Unload();
    Load();  // flags word 0 again: the type-1 check sends its begin and end requests
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    ASSERT_EQ(preCheck_(3, &answer), 0u);
    std::map<uint8_t, uint32_t> seen;
    // Goes through every SMI logged so far, including those from before the reload.
    for (uint32_t i = 0; i < SimSmiLogCount(); ++i) {
        uint8_t command = 0;
        uint32_t w[7];
        ASSERT_EQ(SimSmiLogEntry(i, &command, w), 0);
        ++seen[command];
        // All words start at zero and a command sets just the one it uses, so a stray value in any
        // other register word fails as well.
        uint32_t expected[7] = {};
        switch (command) {
            case 0x1D: expected[1] = uint32_t(layout::kCapsuleLoadRequest); break;
            case 0x1E: expected[1] = uint32_t(layout::kCapabilityBuffer); break;
            case 0x1F: expected[1] = uint32_t(layout::kVerifyRequest); break;
            case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: expected[1] = uint32_t(layout::kFlashRequestBlock); break;
            case 0xEF: expected[4] = uint32_t(layout::kMailboxCommandBuffer); break;
            default: ADD_FAILURE() << "unexpected SMI " << int(command);
        }
        for (int k = 0; k < 7; ++k) EXPECT_EQ(w[k], expected[k]) << "SMI " << i << " command " << int(command) << " word " << k;
    }
    EXPECT_EQ(seen[0x1E], 1u);
    EXPECT_EQ(seen[0x1D], 0x201u);
    EXPECT_EQ(seen[0x1F], 1u);
    EXPECT_EQ(seen[0x20], 1u);
    // The type-1 check ran twice and read each time. Begin and end were sent only once, because
    // the run that followed Check was a validation run, which leaves them out.
    EXPECT_EQ(seen[0x21], 2u);
    EXPECT_EQ(seen[0x24], 1u);
    EXPECT_EQ(seen[0xEF], 1u);
}

TEST_F(BiosBuffers, OnlyTheLookupAndTheRecordStoreAllocate) {
    ASSERT_EQ(Check(), 0u);
    // The FADT buffer of the lookup and the record-store work buffer, both freed.
    EXPECT_EQ(Counter(sim::Counter::Allocate), 2u);
    // As many frees as allocations: with the BIOS's buffers in use, nothing obtained during the
    // check stays behind.
    EXPECT_EQ(Counter(sim::Counter::Free), 2u);
    // Later calls are measured against this count, so only their own allocations show.
    const uint64_t before = Counter(sim::Counter::Allocate);
    uint32_t answer = 0;
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    EXPECT_EQ(Counter(sim::Counter::Allocate), before) << "the lookup is kept for the module's life";
    // Gives the type-3 check a variable to fetch through the mailbox; the answer of 5 below
    // depends on it.
    const uint8_t setup[4] = {1, 0, 0, 0x07};
    SimSetVariableData("AmiWrapperSetup", sim::var_mailbox::kWrapperSetupGuid, setup, 4, 7);
    ASSERT_EQ(preCheck_(3, &answer), 0u);
    EXPECT_EQ(Counter(sim::Counter::Allocate), before + 1) << "the mailbox looks \"KOTR\" up for each opening";
    EXPECT_EQ(SimLiveAllocationCount(), 0u);
    EXPECT_EQ(answer, 5u);
    uint32_t command = 0;
    ASSERT_EQ(SimReadPhys(layout::kMailboxCommandBuffer, &command, 4), 0);
    EXPECT_EQ(command, 0x0100u) << "the BIOS answered the get in its own command buffer";
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(BiosBuffers, DsdtAddressZeroMeansOwnBuffers) {
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kFadtAddress,
                                      sim::StandardFadt(uint32_t(sim::acpi_layout::kFacsAddress), 0));
    SimReceivedClear();
    ASSERT_EQ(Check(), 0u);
    for (uint32_t i = 0; i < SimReceivedCount(); ++i) {
        SimReceivedRecord r{};
        ASSERT_EQ(SimReceivedAt(i, &r), 0);
        EXPECT_NE(r.kind, uint32_t{SIM_RECEIVED_MAP_REFUSED}) << "a mapping of 0x" << std::hex << r.value << " tried";
    }
    EXPECT_EQ(SimLiveAllocationCount(), 4u) << "own secure-flash buffers";
    EXPECT_EQ(Counter(sim::Counter::UnmapUnknown), 0u);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(BiosBuffers, FadtTooShortForTheDsdtAddressMeansOwnBuffers) {
    // 40 bytes end right where the DSDT address would start: 36 for the header and 4 for the FACS
    // address before it.
    auto fadt = sim::AcpiTableHeader("FACP", 40, 6);
    // The checksum is made right for the short table, so its length is the only thing out of the
    // ordinary.
    sim::FixAcpiChecksum(fadt);
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kFadtAddress, fadt);
    ASSERT_EQ(Check(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 4u);
    ExpectOnlySecureFlashBuffersHeld();
}

TEST_F(BiosBuffers, RecordFieldOfZeroMeansThatBufferIsOwn) {
    const uint32_t zero = 0;
    // Each field of the record is judged by itself: the two zeroed here are replaced by own
    // buffers while the others are still the BIOS's.
    ASSERT_EQ(SimWritePhys(layout::kKopwRecordAddress + 8, &zero, 4), 0);   // flash data buffer
    ASSERT_EQ(SimWritePhys(layout::kKopwRecordAddress + 24, &zero, 4), 0);  // capsule chunk buffer
    // The counter is read here so that only the allocations made by the check are compared.
    const uint64_t allocations = Counter(sim::Counter::Allocate);
    ASSERT_EQ(Check(), 0u);
    // FADT buffer, chunk buffer, data buffer, record-store buffer.
    EXPECT_EQ(Counter(sim::Counter::Allocate) - allocations, 4u);
    // Of the four allocations three are released again when the check is over.
    EXPECT_EQ(SimLiveAllocationCount(), 1u) << "the chunk buffer, kept with the secure-flash buffers";
    uint32_t answer = 0;
    ASSERT_EQ(preCheck_(1, &answer), 0u);
    uint32_t requestData = 0;
    ASSERT_EQ(SimReadPhys(layout::kFlashRequestBlock, &requestData, 4), 0);
    // Any address in the allocation pool will do, since the exact place depends on what else was
    // allocated at the time.
    EXPECT_GE(requestData, uint32_t(sim::kAllocationPoolBase)) << "the BIOS's request block names our data buffer";
}

TEST_F(BiosBuffers, MailboxRecordFieldOfZeroMeansAnOwnBufferForThatCall) {
    const uint32_t zero = 0;
    ASSERT_EQ(SimWritePhys(layout::kKotrRecordAddress + 20, &zero, 4), 0);  // data buffer
    const uint8_t setup[4] = {1, 0, 0, 0x07};
    SimSetVariableData("AmiWrapperSetup", sim::var_mailbox::kWrapperSetupGuid, setup, 4, 7);
    uint32_t answer = 0;
    ASSERT_EQ(preCheck_(3, &answer), 0u);
    EXPECT_EQ(answer, 5u);
    EXPECT_EQ(Counter(sim::Counter::Allocate), 2u) << "the lookup's FADT buffer and the data buffer";
    // Both are freed by the end of the call, unlike the chunk buffer in the previous test, which
    // is kept.
    EXPECT_EQ(Counter(sim::Counter::Free), 2u);
    // This test never ran Check, so no secure-flash buffers are held and the count is plainly
    // zero.
    EXPECT_EQ(SimOpenMappingCount(), 0u);
}

// The mailbox's addresses travel to the BIOS in 32 bits, so an own buffer of
// it from above 4 GiB is refused: the opening fails before any request and
// gives back what it took; with buffers below 4 GiB the same call reads the
// setup byte.
TEST_F(BiosBuffers, OwnMailboxBuffersAbove4GiBAreRefusedAndEverythingFreed) {
    if (sizeof(void*) == 4) GTEST_SKIP() << "a 32-bit driver hands out 32-bit addresses";
    struct Case {
        const char* what;
        uint32_t recordField;  // the "KOTR" field set to 0 (own buffer); 0: the board announces no record
    };
    const Case cases[] = {
        {"command buffer", 8}, {"request block", 12}, {"name buffer", 16}, {"data buffer", 20}, {"no record", 0}};
    const uint8_t setup[4] = {1, 0, 0, 0x07};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
        CallerId() = 0x0100;
        const uint32_t zero = 0;
        if (c.recordField != 0) {
            ASSERT_EQ(SimWritePhys(layout::kKotrRecordAddress + c.recordField, &zero, 4), 0);
        } else {
            sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kDsdtAddress, sim::DsdtWithBody(sim::AmlNameDword(
                                                  "KOPW", uint32_t(layout::kKopwRecordAddress))));
        }
        SimSetVariableData("AmiWrapperSetup", sim::var_mailbox::kWrapperSetupGuid, setup, 4, 7);
        SimAllocateAbove4G(1);
        const uint32_t smis = SimSmiLogCount();
        const uint64_t allocations = Counter(sim::Counter::Allocate);
        uint32_t answer = 0xEE;
        EXPECT_EQ(preCheck_(3, &answer), 0u);
        EXPECT_EQ(answer, 0u) << "no setup byte without the mailbox";
        EXPECT_EQ(SimSmiLogCount(), smis) << "no request reaches the BIOS";
        EXPECT_GT(Counter(sim::Counter::Allocate), allocations);
        EXPECT_EQ(Counter(sim::Counter::Free), Counter(sim::Counter::Allocate));
        EXPECT_EQ(SimLiveAllocationCount(), 0u);
        EXPECT_EQ(SimOpenMappingCount(), 0u);

        SimAllocateAbove4G(0);
        EXPECT_EQ(preCheck_(3, &answer), 0u);
        EXPECT_EQ(answer, 5u);
        EXPECT_EQ(SimLiveAllocationCount(), 0u);
    }
}

TEST_F(BiosBuffers, ObjectValueAtTheVeryEndOfTheDsdt) {
    // The name object is the last thing in the table; a table one byte shorter cuts its value.
    const auto aml = sim::AmlNameDword("KOPW", uint32_t(layout::kKopwRecordAddress));
    // The object makes up the whole body, so the last byte of its value is also the last byte of
    // the table.
    auto dsdt = sim::DsdtWithBody(aml);
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kDsdtAddress, dsdt);
    ASSERT_EQ(Check(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 0u) << "found: the BIOS's buffers";

    // A fatal failure inside the helper would only leave the helper; the macro makes it end this
    // test too. The fresh board is needed because the first lookup is kept for the module's life.
    ASSERT_NO_FATAL_FAILURE(ReloadOnFreshBoard());
    // What SetUp did after the base fixture has to be repeated by hand after the reload.
    CallerId() = 0x0100;
    // Drops the last of the four address bytes. The name is still in the table, but its value can
    // no longer be read in full, so the object must count as not found.
    dsdt = sim::DsdtWithBody(std::vector<uint8_t>(aml.begin(), aml.end() - 1));
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kDsdtAddress, dsdt);
    ASSERT_EQ(Check(), 0u);
    EXPECT_EQ(SimLiveAllocationCount(), 4u) << "cut short: own buffers";
}

}  // namespace
