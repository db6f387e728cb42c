#include "firmware/acpi_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "firmware/discovery.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/control.h"
#include "sim/chipset/memory_map.h"
#include "tests/support/board_probes.h"

using namespace firmware;

namespace {

namespace L = sim::acpi_layout;

using test_support::Counter;
uint32_t U32(uint64_t a) { return static_cast<uint32_t>(a); }

class AcpiTables : public ::testing::Test {
protected:
    void Select(const char* board) {
        ASSERT_EQ(SimSelectBoard(board), 0);
        ResetDiscovery();
    }
    void SetUp() override { Select("k900b"); }
    // Whatever path an operation took, it released every mapping it made.
    void TearDown() override {
        EXPECT_EQ(SimOpenMappingCount(), 0u);
        EXPECT_EQ(Counter("unmap_unknown"), 0u);
    }
    sim::AcpiTables& Tables() { return sim::BoardAcpiTables(); }
};

TEST_F(AcpiTables, FindsTablesListedInTheRootTableWhereverTheRootPointerSits) {
    for (const char* board : {"k900b", "k900b-rsdp-unaligned"}) {
        SCOPED_TRACE(board);
        Select(board);
        EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
        EXPECT_EQ(FindAcpiTable(AcpiSignature("MCFG")), L::kMcfgAddress);
        EXPECT_EQ(FindAcpiTable(AcpiSignature("APIC")), L::kApicAddress);
        // The DSDT is reached through the FADT, not listed in the root table.
        EXPECT_EQ(FindAcpiTable(kAcpiSignatureDsdt), 0u);
    }
    uint8_t anchor[7];
    ASSERT_EQ(SimReadPhys(sim::kLegacyBiosBase + 0x10A47, anchor, 7), 0);
    EXPECT_EQ(std::memcmp(anchor, "RSD PTR", 7), 0);  // the unaligned board really is off a paragraph
}

TEST_F(AcpiTables, TheRootPointerIsSearchedOnceAndOnlyAFoundAddressIsKept) {
    SimResetCounters();
    ASSERT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
    EXPECT_EQ(Counter("map"), 3u);  // window, root table, the first entry
    SimResetCounters();
    Tables().PlaceRsdp({}, 0);  // the window no longer holds a pointer: the cached address serves
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
    EXPECT_EQ(Counter("map"), 2u);

    // Not found, or found with a root address of 0: nothing is cached, the next search scans again.
    ForgetAcpiRootTable();
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), 0u);
    Tables().PlaceRsdp(0x100, 0);
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), 0u);
    Tables().PlaceRsdp(0x100, U32(L::kRsdtAddress));
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
}

TEST_F(AcpiTables, ARootPointerWhoseAddressWordLeavesTheWindowIsNoMatch) {
    struct Case {
        uint32_t offset;
        KesmoPhysAddr expected;
    };
    // The address word sits 16 bytes after the text and is 4 bytes long.
    for (const Case c : {Case{0x20000 - 20, L::kFadtAddress}, Case{0x20000 - 19, 0}, Case{0x20000 - 7, 0}}) {
        SCOPED_TRACE(c.offset);
        ForgetAcpiRootTable();
        Tables().PlaceRsdp(c.offset, U32(L::kRsdtAddress));
        EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), c.expected);
    }
}

TEST_F(AcpiTables, OnlyTheFirst256RootEntriesAreExamined) {
    struct Case {
        size_t position;
        bool found;
    };
    for (const Case c : {Case{0, true}, Case{255, true}, Case{256, false}, Case{299, false}}) {
        SCOPED_TRACE(c.position);
        std::vector<uint32_t> entries(300, U32(L::kHpetAddress));
        entries[c.position] = U32(L::kMcfgAddress);
        Tables().SetRsdtEntries(entries);
        EXPECT_EQ(FindAcpiTable(AcpiSignature("MCFG")), c.found ? L::kMcfgAddress : 0u);
    }
}

TEST_F(AcpiTables, AFixedTableUnderAnotherSignatureIsFoundThroughItsDsdtAddress) {
    std::vector<uint8_t> fadt = sim::StandardFadt(U32(L::kFacsAddress), U32(L::kDsdtAddress));
    std::memcpy(fadt.data(), "FADT", 4);
    sim::FixAcpiChecksum(fadt);
    Tables().PlaceTable(L::kFadtAddress, fadt);
    // APIC's offset-40 word (1) cannot be mapped, MCFG's is 0: neither matches, the walk goes on.
    Tables().SetRsdtEntries({U32(L::kApicAddress), U32(L::kMcfgAddress), U32(L::kHpetAddress), U32(L::kFadtAddress)});
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
    // Only "FACP" has the fallback.
    EXPECT_EQ(FindAcpiTable(AcpiSignature("FADT")), L::kFadtAddress);
    EXPECT_EQ(FindAcpiTable(AcpiSignature("SSDT")), 0u);
}

TEST_F(AcpiTables, BrokenRootTablesEndTheSearchWithNothing) {
    struct Case {
        const char* what;
        std::vector<uint32_t> entries;
        std::optional<uint32_t> length;
    };
    const uint32_t fadt = U32(L::kFadtAddress);
    const Case cases[] = {
        {"shorter than its header", {fadt}, 20},
        {"header only", {fadt}, 36},
        {"an entry nothing decodes before the FADT", {0x12345000, fadt}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tables().SetRsdtEntries(c.entries, c.length);
        EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), 0u);
    }
    // An entry of 0 names no table: it is passed over, in both walks.
    Tables().SetRsdtEntries({0, fadt});
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
    std::vector<uint8_t> renamed = sim::StandardFadt(U32(L::kFacsAddress), U32(L::kDsdtAddress));
    std::memcpy(renamed.data(), "FADT", 4);
    sim::FixAcpiChecksum(renamed);
    Tables().PlaceTable(L::kFadtAddress, renamed);
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
    // A length word saying one entry hides the rest.
    Tables().SetRsdtEntries({U32(L::kApicAddress), fadt}, 40);
    EXPECT_EQ(FindAcpiTable(AcpiSignature("APIC")), L::kApicAddress);
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), 0u);
}

TEST_F(AcpiTables, FailedMappingsGiveNothing) {
    ASSERT_EQ(FindAcpiTable(kAcpiSignatureFacp), L::kFadtAddress);
    SimInjectMapFailure(L::kRsdtAddress, 1);
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), 0u);
    SimClearMapFailures();
    SimInjectMapFailure(L::kFadtAddress + 8, 1);
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), 0u);  // the FADT's header, and then its fallback mapping
    SimClearMapFailures();
    ForgetAcpiRootTable();
    SimInjectMapFailure(sim::kLegacyBiosBase + 0x1000, 1);
    EXPECT_EQ(FindAcpiTable(kAcpiSignatureFacp), 0u);  // the window scan
}

std::vector<uint8_t> Phys(uint64_t address, size_t length) {
    std::vector<uint8_t> bytes(length);
    EXPECT_EQ(SimReadPhys(address, bytes.data(), static_cast<uint32_t>(length)), 0);
    return bytes;
}

TEST_F(AcpiTables, TheFirmwareTableServiceAnswersWhenTheSystemHasIt) {
    std::vector<uint8_t> buffer(4096, 0xEE);
    SimResetCounters();
    ASSERT_EQ(ReadAcpiTable(kAcpiSignatureFacp, buffer.data(), 4096), 1u);
    EXPECT_EQ(Counter("map"), 0u);  // no memory walk
    const std::vector<uint8_t> fadt = Phys(L::kFadtAddress, 276);
    EXPECT_TRUE(std::equal(fadt.begin(), fadt.end(), buffer.begin()));

    const std::vector<uint8_t> dsdt = Phys(L::kDsdtAddress, 36);
    const uint32_t dsdtLength = sim::GetU32(dsdt, 4);
    EXPECT_EQ(ReadAcpiTable(kAcpiSignatureDsdt, buffer.data(), dsdtLength), 1u);
    EXPECT_EQ(ReadAcpiTable(kAcpiSignatureDsdt, buffer.data(), dsdtLength - 1), 0u);  // larger than the buffer
    EXPECT_EQ(ReadAcpiTable(AcpiSignature("SSDT"), buffer.data(), 4096), 0u);
    // The service is used even when it does not know the table (no memory walk then).
    Tables().HideFromOs("FACP");
    EXPECT_EQ(ReadAcpiTable(kAcpiSignatureFacp, buffer.data(), 4096), 0u);
}

TEST_F(AcpiTables, WithoutTheServiceTheTableIsCopiedFromMemoryCutToTheBuffer) {
    Select("k900b-no-fwtable");
    const std::vector<uint8_t> fadt = Phys(L::kFadtAddress, 276);
    std::vector<uint8_t> buffer(4096, 0xEE);
    ASSERT_EQ(ReadAcpiTable(kAcpiSignatureFacp, buffer.data(), 4096), 1u);
    EXPECT_TRUE(std::equal(fadt.begin(), fadt.end(), buffer.begin()));
    EXPECT_EQ(buffer[276], 0xEE);  // only the table's own length is copied

    std::fill(buffer.begin(), buffer.end(), 0xEE);
    ASSERT_EQ(ReadAcpiTable(kAcpiSignatureFacp, buffer.data(), 100), 1u);
    EXPECT_TRUE(std::equal(fadt.begin(), fadt.begin() + 100, buffer.begin()));
    EXPECT_EQ(buffer[100], 0xEE);

    EXPECT_EQ(ReadAcpiTable(AcpiSignature("SSDT"), buffer.data(), 4096), 0u);
    EXPECT_EQ(ReadAcpiTable(kAcpiSignatureFacp, buffer.data(), 4), 0u);  // no room for the length word
    SimInjectMapFailure(L::kFadtAddress + 300, 1);
    EXPECT_EQ(ReadAcpiTable(kAcpiSignatureFacp, buffer.data(), 4096), 0u);
}

}  // namespace
