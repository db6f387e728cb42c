// libFuzzer target for everything that reads the BIOS's ACPI tables on
// discovery: the root pointer scan and the root table walk, the FADT copy
// and the values taken from it (PM1 event block, FACS for the global lock),
// the variable service's "RAMB" scan and its buffer, and the update module's
// "KOPW" / "KOTR" record lookups. A whole table set from the input (see
// acpi_table_set.h) replaces the board's tables, behind the OS firmware-table
// service or without it. The board hands out exact mappings, so a read
// outside a mapping is caught by the address sanitizer; afterwards every
// mapping and allocation must be released, every answer must agree with the
// bytes in memory, and (kRepeat) a discovery after a reset must answer the
// same whatever was discovered before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "acpi_table_set.h"
#include "firmware/acpi_parse.h"
#include "firmware/acpi_tables.h"
#include "firmware/bios_variable_names.h"
#include "firmware/bios_variables.h"
#include "firmware/discovery.h"
#include "firmware/global_lock.h"
#include "flash/dsdt_lookup.h"
#include "platform/little_endian.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/control.h"
#include "sim/firmware/firmware_layout.h"
#include "sim/chipset/memory_map.h"

using namespace acpi_fuzz;

namespace {

namespace L = sim::acpi_layout;

void Require(bool holds) {
    if (!holds) std::abort();
}

void PutWord(std::vector<uint8_t>& table, size_t offset, uint64_t value) {
    if (table.size() >= offset + 4)
        for (size_t i = 0; i < 4; ++i) table[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A word of physical memory through the board's backdoor; 0 where there is no memory.
uint32_t PhysWord(uint64_t address) {
    uint32_t v = 0;
    return SimReadPhys(address, &v, 4) == 0 ? v : 0;
}

uint64_t Counter(const char* name) { return SimCounterValue(static_cast<uint32_t>(SimCounterByName(name))); }

// The update module's lookups fetch the FADT into the first block of the
// allocation pool, where it stays after they free it; wiped with the tables so
// that a table entry leading there finds what it found in the first run.
constexpr uint32_t kPoolBlockUsed = 0x1000;

void InstallTables(TableSet set) {
    SimClearAcpiTables();
    static const std::vector<uint8_t> kZeros(kPoolBlockUsed, 0);
    Require(SimWritePhys(sim::kAllocationPoolBase, kZeros.data(), kPoolBlockUsed) == 0);
    if (set.flags & kLinkTables) {
        PutWord(set.tables[kRsdp], firmware::acpi::kRsdpRsdtAddressOffset, L::kRsdtAddress);
        PutWord(set.tables[kRsdt], firmware::acpi::kHeaderSize, L::kFadtAddress);
        PutWord(set.tables[kFadt], firmware::acpi::kFadtFacsOffset, L::kFacsAddress);
        PutWord(set.tables[kFadt], firmware::acpi::kFadtDsdtOffset, L::kDsdtAddress);
    }
    for (size_t t = kRsdt; t < kTableCount; ++t)
        if (set.flags & kTrueLengths) PutWord(set.tables[t], firmware::acpi::kHeaderLengthOffset, set.tables[t].size());
    for (size_t t = kRsdp; t < kTableCount; ++t) {
        const std::vector<uint8_t>& bytes = set.tables[t];
        const int offer = t != kRsdp && (set.flags & kOsService) != 0;
        Require(SimPlaceAcpiBytes(TableAddress(static_cast<Table>(t), set.rsdpOffset), bytes.data(),
                                  static_cast<uint32_t>(bytes.size()), offer) == 0);
    }
}

// What a table search found carries the signature, or (for "FACP") leads to a DSDT.
void CheckFound(KesmoPhysAddr found, uint32_t signature) {
    if (found == 0) return;
    const bool carries = PhysWord(found) == signature;
    const bool leadsToDsdt = signature == firmware::kAcpiSignatureFacp &&
                             PhysWord(PhysWord(found + firmware::acpi::kFadtDsdtOffset)) == firmware::kAcpiSignatureDsdt;
    Require(carries || leadsToDsdt);
}

// Without the OS service a table read is the table in memory, cut to the buffer.
uint32_t CheckTableRead(KesmoPhysAddr fadt, uint32_t bufferSize, bool osService) {
    std::vector<uint8_t> buffer(bufferSize);  // exactly that size: a write past it is caught
    const uint32_t read = firmware::ReadAcpiTable(firmware::kAcpiSignatureFacp, buffer.data(), bufferSize);
    Require(read <= 1);
    if (read == 0 || osService) return read;
    Require(fadt != 0);
    const uint32_t length = std::min(PhysWord(fadt + firmware::acpi::kHeaderLengthOffset), bufferSize);
    std::vector<uint8_t> memory(length);
    Require(SimReadPhys(fadt, memory.data(), length) == 0);
    Require(std::equal(memory.begin(), memory.end(), buffer.begin()));
    return read;
}

// A buffer found is the word after the DSDT's first "RAMB" as memory holds it.
void CheckVariableBuffer(KesmoPhysAddr fadt, uint32_t buffer) {
    if (buffer == firmware::kNoVariableBuffer) return;
    Require(fadt != 0 && buffer != 0);
    const uint32_t dsdt = PhysWord(fadt + firmware::acpi::kFadtDsdtOffset);
    const uint32_t length = PhysWord(dsdt + firmware::acpi::kHeaderLengthOffset);
    std::vector<uint8_t> bytes(length);
    Require(SimReadPhys(dsdt, bytes.data(), length) == 0);
    Require(firmware::acpi::FindNameDword(bytes.data(), length, "RAMB") == buffer);
}

// Building a board costs far more than a run, so a board serves the next
// input as long as the runs leave it as built: the same OS service, port
// accesses only to the SMI command port (the variable service's read) and
// reads of the PM1 event block, memory written only in the tables' area
// (wiped for every input) and in the board's own variable buffer.
bool g_boardBuilt = false;
bool g_boardHasOsService = false;

bool RunLeftBoardAsBuilt(uint32_t variableBuffer) {
    SimPortAccess access;
    for (uint32_t i = 0; SimPortLogEntry(i, &access) == 0; ++i) {
        const bool smi = access.write && access.port == sim::layout::kSmiCommandPort;
        const bool pm1Read = !access.write && access.port >= L::kPm1aEventBlock && access.port <= L::kPm1aEventBlock + 4;
        if (!smi && !pm1Read) return false;
    }
    if (variableBuffer != firmware::kNoVariableBuffer && variableBuffer != sim::layout::kVariableBufferAddress)
        return false;
    // The global lock's word, in the FACS the FADT names.
    std::vector<uint8_t> fadt(4096);
    if (firmware::ReadAcpiTable(firmware::kAcpiSignatureFacp, fadt.data(), 4096) == 0) return true;
    const uint32_t facs = le::Load32(fadt.data() + firmware::acpi::kFadtFacsOffset);
    return facs == 0 || (facs >= sim::layout::kAcpiTablesBase &&
                         facs <= sim::layout::kAcpiTablesBase + sim::layout::kAcpiTablesSize - firmware::kFacsMappedSize);
}

// What one discovery answered.
struct Answers {
    KesmoPhysAddr fadt, dsdt;
    uint32_t fullRead, shortRead, pm1Port, variableBuffer, variableValue, lockTaken, kopw, kotr;
    uint32_t kopwFields[8], kotrFields[6];
    bool operator==(const Answers&) const = default;
};

Answers Discover(bool osService) {
    firmware::ResetDiscovery();
    Answers a{};
    a.fadt = firmware::FindAcpiTable(firmware::kAcpiSignatureFacp);
    CheckFound(a.fadt, firmware::kAcpiSignatureFacp);
    a.dsdt = firmware::FindAcpiTable(firmware::kAcpiSignatureDsdt);
    CheckFound(a.dsdt, firmware::kAcpiSignatureDsdt);
    a.fullRead = CheckTableRead(a.fadt, 4096, osService);
    a.shortRead = CheckTableRead(a.fadt, 16, osService);

    a.pm1Port = firmware::GetPm1EventPort();
    a.variableBuffer = firmware::FindVariableBuffer();
    CheckVariableBuffer(a.fadt, a.variableBuffer);
    a.variableValue = firmware::GetBiosVariable(u"Setup", &firmware::kSetupVariableGuid, 2, 1);
    Require(a.variableBuffer != firmware::kNoVariableBuffer || a.variableValue == 0);
    a.lockTaken = firmware::AcquireGlobalLock(3);
    if (a.lockTaken) firmware::ReleaseGlobalLock();

    a.kopw = floq::LookupDsdtRecord("KOPW", a.kopwFields, 8);
    a.kotr = floq::LookupDsdtRecord("KOTR", a.kotrFields, 6);
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TableSet set = Decode(data, size);
    const bool osService = (set.flags & kOsService) != 0;
    if (!g_boardBuilt || g_boardHasOsService != osService) {
        Require(SimSelectBoard(osService ? "k900b" : "k900b-no-fwtable") == 0);
        SimExactMappings(1);
        g_boardBuilt = true;
        g_boardHasOsService = osService;
    }
    InstallTables(set);
    SimResetCounters();
    SimClearPortLog();

    const Answers first = Discover(osService);
    if (set.flags & kRepeat) {
        // The reset forgets what discovery found before: the same answers after
        // the board's own tables as after a FADT that names no FACS, no SMI
        // command port and no PM1 block.
        TableSet board = BoardTableSet(set.flags & kOsService);
        TableSet bare = board;
        for (const uint32_t offset : {firmware::acpi::kFadtFacsOffset, firmware::acpi::kFadtSmiCommandOffset,
                                      firmware::acpi::kFadtPm1aEventBlockOffset})
            PutWord(bare.tables[kFadt], offset, 0);
        for (const TableSet* before : {&board, &bare}) {
            InstallTables(*before);
            Discover(osService);
            InstallTables(set);
            Require(Discover(osService) == first);
        }
    }

    // Every mapping made was released once, and so was every allocation.
    Require(SimOpenMappingCount() == 0 && Counter("unmap_unknown") == 0);
    Require(Counter("map") - Counter("map_failure") == Counter("unmap"));
    Require(SimLiveAllocationCount() == 0 && Counter("free_unknown") == 0);

    g_boardBuilt = RunLeftBoardAsBuilt(first.variableBuffer);
    return 0;
}
