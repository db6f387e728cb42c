// Replacing the board's ACPI tables wholesale, and exact mappings: each
// mapping its own storage of exactly its length.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hw/kesmo.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/control.h"
#include "sim/firmware/firmware_table_service.h"
#include "sim/chipset/memory_map.h"

namespace {

namespace L = sim::acpi_layout;
constexpr uint32_t kFacp = 0x50434146;

uint32_t OsTableSize(uint32_t signature) {
    std::vector<uint8_t> buffer(4096);
    return sim::FirmwareTableServiceEntry()(0x41435049, signature, buffer.data(), 4096);
}

class TableOverride : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SimSelectBoard("k900b"), 0); }
};

TEST_F(TableOverride, ClearingLeavesNoRootPointerNoTablesAndNothingForTheOs) {
    ASSERT_NE(OsTableSize(kFacp), 0u);
    SimClearAcpiTables();
    std::vector<uint8_t> window(sim::kLegacyBiosSize);
    ASSERT_EQ(SimReadPhys(sim::kLegacyBiosBase, window.data(), sim::kLegacyBiosSize), 0);
    EXPECT_EQ(memmem(window.data(), window.size(), "RSD PTR", 7), nullptr);
    uint32_t fadtSignature = 1;
    ASSERT_EQ(SimReadPhys(L::kFadtAddress, &fadtSignature, 4), 0);
    EXPECT_EQ(fadtSignature, 0u);
    EXPECT_EQ(OsTableSize(kFacp), 0u);
}

TEST_F(TableOverride, PlacedBytesLandAsTheyAreAndTheOsOffersThemOnlyWhenAsked) {
    SimClearAcpiTables();
    std::vector<uint8_t> fadt = sim::StandardFadt(0, 0);
    sim::PutU32(fadt, 4, 0x30);  // a length that lies: placed all the same
    ASSERT_EQ(SimPlaceAcpiBytes(L::kFadtAddress, fadt.data(), static_cast<uint32_t>(fadt.size()), 0), 0);
    std::vector<uint8_t> back(fadt.size());
    ASSERT_EQ(SimReadPhys(L::kFadtAddress, back.data(), static_cast<uint32_t>(back.size())), 0);
    EXPECT_EQ(back, fadt);
    EXPECT_EQ(OsTableSize(kFacp), 0u);

    ASSERT_EQ(SimPlaceAcpiBytes(L::kFadtAddress, fadt.data(), static_cast<uint32_t>(fadt.size()), 1), 0);
    EXPECT_EQ(OsTableSize(kFacp), 0x30u);  // the OS takes the table's own length word
    // Seven bytes hold no length word: written, not offered.
    ASSERT_EQ(SimPlaceAcpiBytes(L::kSpareAddress, "APICxxx", 7, 1), 0);
    EXPECT_EQ(OsTableSize(0x43495041), 0u);

    // Bytes that run off memory are refused whole; no bytes at all are accepted anywhere.
    const uint64_t end = sim::kFirmwareReservedBase + sim::kFirmwareReservedSize;
    EXPECT_EQ(SimPlaceAcpiBytes(end - 4, fadt.data(), 8, 0), -1);
    EXPECT_EQ(SimPlaceAcpiBytes(0x12345000, fadt.data(), 8, 0), -1);
    EXPECT_EQ(SimPlaceAcpiBytes(end, nullptr, 0, 1), 0);
    EXPECT_EQ(SimReadPhys(end - 4, nullptr, 0), 0);
    EXPECT_EQ(SimWritePhys(end - 4, nullptr, 0), 0);
}

TEST_F(TableOverride, AnExactMappingReachesTheBoardWhenUnmappedAndKeepsOthersWrites) {
    SimExactMappings(1);
    const uint64_t base = L::kSpareAddress;
    KesmoHandle outer = 0, inner = 0;
    uint8_t* whole = MapPhysToLin(base, 64, &outer);
    uint8_t* part = MapPhysToLin(base + 8, 8, &inner);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part, whole + 8);  // storage of its own, not a view of the outer mapping

    part[0] = 0xA5;
    whole[0] = 0x5A;
    uint8_t seen[16] = {};
    ASSERT_EQ(SimReadPhys(base, seen, 16), 0);
    EXPECT_EQ(seen[8], 0);  // not yet: the mapping is still open
    UnmapPhysicalMemory(inner, part);
    ASSERT_EQ(SimReadPhys(base, seen, 16), 0);
    EXPECT_EQ(seen[8], 0xA5);
    // The outer mapping still holds the old byte 8; only what it changed is written back.
    UnmapPhysicalMemory(outer, whole);
    ASSERT_EQ(SimReadPhys(base, seen, 16), 0);
    EXPECT_EQ(seen[0], 0x5A);
    EXPECT_EQ(seen[8], 0xA5);
    EXPECT_EQ(SimOpenMappingCount(), 0u);

    // A fresh board maps the usual way again: a write shows at once.
    SimResetBoard();
    uint8_t* plain = MapPhysToLin(base, 4, &outer);
    ASSERT_NE(plain, nullptr);
    plain[0] = 0x77;
    ASSERT_EQ(SimReadPhys(base, seen, 1), 0);
    EXPECT_EQ(seen[0], 0x77);
    UnmapPhysicalMemory(outer, plain);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(TableOverride, AReadPastAnExactMappingIsCaught) {
    SimExactMappings(1);
    KesmoHandle h = 0;
    const volatile uint8_t* header = MapPhysToLin(L::kFadtAddress, 36, &h);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[35], 0x00);  // the last byte of the mapping is fine
    EXPECT_DEATH((void)header[36], "heap-buffer-overflow");
    UnmapPhysicalMemory(h, const_cast<uint8_t*>(header));
}
#endif

}  // namespace
