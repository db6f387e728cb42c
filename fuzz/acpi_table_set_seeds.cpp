// Seeds of the ACPI table set: the board's own tables with and without the
// OS service, then one damage each: lying lengths, a FADT under another
// signature, addresses that end a mapping at the edge of memory or lead
// nowhere, name objects cut short, a root pointer at the window's end.
#include <cstring>
#include <functional>

#include "acpi_table_set.h"
#include "replay_seeds.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/firmware/firmware_layout.h"
#include "sim/chipset/memory_map.h"

using namespace acpi_fuzz;

namespace {

namespace L = sim::acpi_layout;

constexpr uint64_t kReservedEnd = sim::kFirmwareReservedBase + sim::kFirmwareReservedSize;

std::vector<uint8_t> Rsdt(const std::vector<uint32_t>& entries) {
    std::vector<uint8_t> t = sim::AcpiTableHeader("RSDT", static_cast<uint32_t>(36 + 4 * entries.size()), 1);
    for (size_t i = 0; i < entries.size(); ++i) sim::PutU32(t, 36 + 4 * i, entries[i]);
    sim::FixAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> Dsdt(std::initializer_list<std::vector<uint8_t>> objects) {
    std::vector<uint8_t> aml;
    for (const auto& o : objects) aml.insert(aml.end(), o.begin(), o.end());
    return sim::DsdtWithBody(aml);
}

uint32_t U32(uint64_t a) { return static_cast<uint32_t>(a); }

// Names for the tables of a set being damaged.
struct Damaged {
    TableSet set;
    std::vector<uint8_t>& rsdt = set.tables[kRsdt];
    std::vector<uint8_t>& fadt = set.tables[kFadt];
    std::vector<uint8_t>& facs = set.tables[kFacs];
    std::vector<uint8_t>& dsdt = set.tables[kDsdt];
    uint32_t& rsdpOffset = set.rsdpOffset;
    std::vector<uint8_t>& rsdp = set.tables[kRsdp];
};

}  // namespace

ReplaySeeds TargetSeeds() {
    ReplaySeeds seeds;
    constexpr uint8_t kBoardFlags[] = {0, kOsService, kLinkTables | kTrueLengths, kOsService | kLinkTables | kTrueLengths};
    for (const uint8_t flags : kBoardFlags) seeds.inputs.push_back(Encode(BoardTableSet(flags)));

    // One damage each, to the board's set with and without the OS service.
    const std::function<void(Damaged&)> damages[] = {
        // Root table lengths: short of its header, past the entry limit, the largest word.
        [](Damaged& s) { sim::PutU32(s.rsdt, 4, 35); },
        [](Damaged& s) { sim::PutU32(s.rsdt, 4, 1064 + 400); },
        [](Damaged& s) { sim::PutU32(s.rsdt, 4, 0xFFFFFFFF); },
        // Entries of 0, at the edge of memory, and the root table listing itself.
        [](Damaged& s) { s.rsdt = Rsdt({0, U32(kReservedEnd - 36), U32(L::kFadtAddress)}); },
        [](Damaged& s) { s.rsdt = Rsdt({U32(kReservedEnd - 35), U32(L::kFadtAddress)}); },
        [](Damaged& s) { s.rsdt = Rsdt({U32(L::kRsdtAddress), U32(L::kFadtAddress)}); },
        // Only an entry into the allocation pool, where the update module's lookup leaves its FADT copy.
        [](Damaged& s) { s.rsdt = Rsdt({U32(sim::kAllocationPoolBase)}); },
        // A FADT under another signature is still found through its DSDT address.
        [](Damaged& s) { std::memcpy(s.fadt.data(), "FADT", 4); },
        // FADTs too short for the words read from them.
        [](Damaged& s) { s.fadt.resize(40); sim::PutU32(s.fadt, 4, 40); },
        [](Damaged& s) { s.fadt.resize(44); sim::PutU32(s.fadt, 4, 44); },
        [](Damaged& s) { sim::PutU32(s.fadt, 4, 0x2000); },
        [](Damaged& s) { sim::PutU32(s.fadt, 4, 0); },  // read from memory as an empty table
        // DSDT addresses whose header, or only its 44-byte read, leaves memory.
        [](Damaged& s) { sim::PutU32(s.fadt, 40, U32(kReservedEnd - 36)); },
        [](Damaged& s) { sim::PutU32(s.fadt, 40, U32(kReservedEnd - 40)); },
        [](Damaged& s) { sim::PutU32(s.fadt, 40, 0xFFFFFFF0); },
        // FACS addresses: none, nowhere, its lock word at the edge of memory; a lock held by the firmware.
        [](Damaged& s) { sim::PutU32(s.fadt, 36, 0); },
        [](Damaged& s) { sim::PutU32(s.fadt, 36, U32(kReservedEnd - 20)); },
        [](Damaged& s) { sim::PutU32(s.facs, 16, 2); },
        // PM1 event block: none, or a port that never shows the lock enabled.
        [](Damaged& s) { sim::PutU32(s.fadt, 56, 0); },
        [](Damaged& s) { sim::PutU32(s.fadt, 56, 0x0F00); },
        // DSDT lengths: 0, short of the header, past the end of memory.
        [](Damaged& s) { sim::PutU32(s.dsdt, 4, 0); },
        [](Damaged& s) { sim::PutU32(s.dsdt, 4, 20); },
        [](Damaged& s) { sim::PutU32(s.dsdt, 4, 0x7FFFFFFF); },
        // "RAMB" cut short at the table's end, of value 0, at the edge of memory.
        [](Damaged& s) { s.dsdt = Dsdt({{0x08, 'R', 'A', 'M', 'B', 0x0C, 0x00, 0x00}}); },
        [](Damaged& s) { s.dsdt = Dsdt({sim::AmlNameDword("RAMB", 0)}); },
        [](Damaged& s) { s.dsdt = Dsdt({sim::AmlNameDword("RAMB", U32(kReservedEnd - 0x8000))}); },
        // Records named at the edge of memory, and a "KOTR" without its name operator.
        [](Damaged& s) {
            s.dsdt = Dsdt({sim::AmlNameDword("RAMB", U32(sim::layout::kVariableBufferAddress)),
                           sim::AmlNameDword("KOPW", U32(kReservedEnd - 16)), {'K', 'O', 'T', 'R', 0x0C, 1, 2, 3, 4, 5}});
        },
        // Root pointers at the window's end: the address word whole, then cut.
        [](Damaged& s) { s.rsdpOffset = 0x20000 - 20; },
        [](Damaged& s) { s.rsdpOffset = 0x20000 - 19; },
        [](Damaged& s) { s.rsdp.clear(); },
    };
    constexpr uint8_t kDamagedFlags[] = {kRepeat, kOsService | kRepeat};
    for (const auto& damage : damages)
        for (const uint8_t flags : kDamagedFlags) {
            Damaged s{BoardTableSet(flags)};
            damage(s);
            seeds.inputs.push_back(Encode(s.set));
        }
    seeds.favoured = std::string_view("RSD PTR FACPDSDTFACSRAMBKOPWKOTR\x08\x0C\x7B\x24\x00", 37);
    return seeds;
}
