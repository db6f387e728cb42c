// libFuzzer target for everything that reads the BIOS's ACPI tables on
// discovery: the root pointer scan and the root table walk, the FADT copy
// and the values taken from it (PM1 event block, FACS for the global lock),
// the variable service's "RAMB" scan and its buffer, and the update module's
// "KOPW" / "KOTR" record lookups. A whole table set from the input replaces
// the board's tables, behind the OS firmware-table service or without it.
// The board hands out exact mappings, so a read outside a mapping is caught
// by the address sanitizer; afterwards every mapping and allocation must be
// released and every answer must agree with the bytes in memory.
//
// Input: byte 0 flags (kOsService, kLinkTables, kTrueLengths), a 32-bit
// offset of the root pointer in the 0xE0000 window, then five chunks, each a
// 16-bit little-endian length and that many bytes: the root pointer, RSDT,
// FADT, FACS and DSDT. Each table lies at the board's usual address; a chunk
// longer than the room there is cut, a short input ends the set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "firmware/acpi_parse.h"
#include "firmware/acpi_tables.h"
#include "firmware/bios_variable_names.h"
#include "firmware/bios_variables.h"
#include "firmware/discovery.h"
#include "firmware/global_lock.h"
#include "flash/dsdt_lookup.h"
#include "platform/little_endian.h"
#include "sim/acpi_tables.h"
#include "sim/control.h"
#include "sim/firmware_layout.h"
#include "sim/memory_map.h"

namespace {

namespace L = sim::acpi_layout;

enum Flag : uint8_t {
    kOsService = 1,    // the OS offers the tables through its firmware-table service
    kLinkTables = 2,   // the root pointer, RSDT entry 0 and the FADT's FACS and DSDT words lead to the tables
    kTrueLengths = 4,  // each table's length word says its chunk's size
};

enum Table : size_t { kRsdp, kRsdt, kFadt, kFacs, kDsdt, kTableCount };

// Each table's address and the room up to the next one.
struct Slot {
    uint64_t address;
    uint32_t room;
};
constexpr uint32_t kRsdpSize = 36;
constexpr Slot kSlots[kTableCount] = {
    {sim::kLegacyBiosBase, kRsdpSize},  // moved by the input's offset
    {L::kRsdtAddress, static_cast<uint32_t>(L::kFadtAddress - L::kRsdtAddress)},
    {L::kFadtAddress, static_cast<uint32_t>(L::kFacsAddress - L::kFadtAddress)},
    {L::kFacsAddress, static_cast<uint32_t>(L::kDsdtAddress - L::kFacsAddress)},
    {L::kDsdtAddress, static_cast<uint32_t>(L::kSpareAddress - L::kDsdtAddress)},
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Word(size_t bytes) {
        uint32_t v = 0;
        for (size_t i = 0; i < bytes && at_ < size_; ++i) v |= uint32_t{data_[at_++]} << (8 * i);
        return v;
    }
    std::vector<uint8_t> Chunk(uint32_t room) {
        const size_t length = Word(2);  // read first: the room left is counted after it
        const size_t wanted = std::min<size_t>(length, size_ - at_);
        std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + std::min<size_t>(wanted, room));
        at_ += wanted;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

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

void InstallTables(uint8_t flags, uint32_t rsdpOffset, std::vector<uint8_t> (&tables)[kTableCount]) {
    SimClearAcpiTables();
    const uint64_t rsdpAddress = sim::kLegacyBiosBase + rsdpOffset;
    tables[kRsdp].resize(std::min<size_t>(tables[kRsdp].size(), sim::kLegacyBiosSize - rsdpOffset));
    if (flags & kLinkTables) {
        PutWord(tables[kRsdp], firmware::acpi::kRsdpRsdtAddressOffset, L::kRsdtAddress);
        PutWord(tables[kRsdt], firmware::acpi::kHeaderSize, L::kFadtAddress);
        PutWord(tables[kFadt], firmware::acpi::kFadtFacsOffset, L::kFacsAddress);
        PutWord(tables[kFadt], firmware::acpi::kFadtDsdtOffset, L::kDsdtAddress);
    }
    for (size_t t = kRsdt; t < kTableCount; ++t)
        if (flags & kTrueLengths) PutWord(tables[t], firmware::acpi::kHeaderLengthOffset, tables[t].size());
    Require(SimPlaceAcpiBytes(rsdpAddress, tables[kRsdp].data(), static_cast<uint32_t>(tables[kRsdp].size()), 0) == 0);
    for (size_t t = kRsdt; t < kTableCount; ++t)
        Require(SimPlaceAcpiBytes(kSlots[t].address, tables[t].data(), static_cast<uint32_t>(tables[t].size()),
                                  (flags & kOsService) != 0) == 0);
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
void CheckTableRead(KesmoPhysAddr fadt, uint32_t bufferSize, bool osService) {
    std::vector<uint8_t> buffer(bufferSize);  // exactly that size: a write past it is caught
    const uint32_t read = firmware::ReadAcpiTable(firmware::kAcpiSignatureFacp, buffer.data(), bufferSize);
    Require(read <= 1);
    if (read == 0 || osService) return;
    Require(fadt != 0);
    const uint32_t length = std::min(PhysWord(fadt + firmware::acpi::kHeaderLengthOffset), bufferSize);
    std::vector<uint8_t> memory(length);
    Require(SimReadPhys(fadt, memory.data(), length) == 0);
    Require(std::equal(memory.begin(), memory.end(), buffer.begin()));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint8_t flags = static_cast<uint8_t>(in.Word(1));
    const uint32_t rsdpOffset = in.Word(4) % sim::kLegacyBiosSize;
    std::vector<uint8_t> tables[kTableCount];
    for (size_t t = 0; t < kTableCount; ++t) tables[t] = in.Chunk(kSlots[t].room);

    const bool osService = (flags & kOsService) != 0;
    if (!g_boardBuilt || g_boardHasOsService != osService) {
        Require(SimSelectBoard(osService ? "k900b" : "k900b-no-fwtable") == 0);
        SimExactMappings(1);
        g_boardBuilt = true;
        g_boardHasOsService = osService;
    }
    InstallTables(flags, rsdpOffset, tables);
    firmware::ResetDiscovery();
    SimResetCounters();
    SimClearPortLog();

    const KesmoPhysAddr fadt = firmware::FindAcpiTable(firmware::kAcpiSignatureFacp);
    CheckFound(fadt, firmware::kAcpiSignatureFacp);
    CheckFound(firmware::FindAcpiTable(firmware::kAcpiSignatureDsdt), firmware::kAcpiSignatureDsdt);
    CheckTableRead(fadt, 4096, osService);
    CheckTableRead(fadt, 16, osService);

    firmware::GetPm1EventPort();
    const uint32_t buffer = firmware::FindVariableBuffer();
    CheckVariableBuffer(fadt, buffer);
    const uint32_t value = firmware::GetBiosVariable(u"Setup", &firmware::kSetupVariableGuid, 2, 1);
    Require(buffer != firmware::kNoVariableBuffer || value == 0);
    if (firmware::AcquireGlobalLock(3)) firmware::ReleaseGlobalLock();

    uint32_t fields[8];
    floq::LookupDsdtRecord("KOPW", fields, 8);
    floq::LookupDsdtRecord("KOTR", fields, 6);

    // Every mapping made was released once, and so was every allocation.
    Require(SimOpenMappingCount() == 0 && Counter("unmap_unknown") == 0);
    Require(Counter("map") - Counter("map_failure") == Counter("unmap"));
    Require(SimLiveAllocationCount() == 0 && Counter("free_unknown") == 0);

    g_boardBuilt = RunLeftBoardAsBuilt(buffer);
    return 0;
}
