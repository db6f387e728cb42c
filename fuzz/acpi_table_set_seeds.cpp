// Seeds of the ACPI table set: the board's own tables with and without the
// OS service, then one damage each: lying lengths, a FADT under another
// signature, addresses that end a mapping at the edge of memory or lead
// nowhere, name objects cut short, a root pointer at the window's end.
#include <cstring>
#include <functional>
#include <string>

#include "replay_seeds.h"
#include "sim/acpi_tables.h"
#include "sim/firmware_layout.h"
#include "sim/memory_map.h"

namespace {

namespace L = sim::acpi_layout;

// The input's flags (acpi_table_set_fuzz.cpp).
constexpr int kOsService = 1, kLinkTables = 2, kTrueLengths = 4;
constexpr uint32_t kStandardRsdpOffset = 0x10A40;
constexpr uint64_t kReservedEnd = sim::kFirmwareReservedBase + sim::kFirmwareReservedSize;

struct TableSet {
    uint8_t flags = 0;
    uint32_t rsdpOffset = kStandardRsdpOffset;
    std::vector<uint8_t> rsdp, rsdt, fadt, facs, dsdt;
};

std::vector<uint8_t> Rsdp(uint32_t rsdtAddress) {
    std::vector<uint8_t> t(36, 0);
    std::memcpy(t.data(), "RSD PTR ", 8);
    sim::PutU32(t, 16, rsdtAddress);
    return t;
}

std::vector<uint8_t> Rsdt(const std::vector<uint32_t>& entries) {
    std::vector<uint8_t> t = sim::AcpiTableHeader("RSDT", static_cast<uint32_t>(36 + 4 * entries.size()), 1);
    for (size_t i = 0; i < entries.size(); ++i) sim::PutU32(t, 36 + 4 * i, entries[i]);
    sim::FixAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> Facs() {
    std::vector<uint8_t> t(64, 0);
    std::memcpy(t.data(), "FACS", 4);
    sim::PutU32(t, 4, 64);
    return t;
}

std::vector<uint8_t> Dsdt(std::initializer_list<std::vector<uint8_t>> objects) {
    std::vector<uint8_t> aml;
    for (const auto& o : objects) aml.insert(aml.end(), o.begin(), o.end());
    return sim::DsdtWithBody(aml);
}

// The board's own set, each table at its usual address.
TableSet Standard(uint8_t flags) {
    TableSet s;
    s.flags = flags;
    s.rsdp = Rsdp(static_cast<uint32_t>(L::kRsdtAddress));
    s.rsdt = Rsdt({static_cast<uint32_t>(L::kFadtAddress)});
    s.fadt = sim::StandardFadt(static_cast<uint32_t>(L::kFacsAddress), static_cast<uint32_t>(L::kDsdtAddress));
    s.facs = Facs();
    s.dsdt = sim::StandardDsdt(true, true);
    return s;
}

std::vector<uint8_t> Encode(const TableSet& s) {
    std::vector<uint8_t> out{s.flags};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s.rsdpOffset >> (8 * i)));
    for (const auto* t : {&s.rsdp, &s.rsdt, &s.fadt, &s.facs, &s.dsdt}) {
        out.push_back(static_cast<uint8_t>(t->size()));
        out.push_back(static_cast<uint8_t>(t->size() >> 8));
        out.insert(out.end(), t->begin(), t->end());
    }
    return out;
}

uint32_t U32(uint64_t a) { return static_cast<uint32_t>(a); }

}  // namespace

ReplaySeeds TargetSeeds() {
    ReplaySeeds seeds;
    for (const int flags : {0, kOsService, kLinkTables | kTrueLengths, kOsService | kLinkTables | kTrueLengths})
        seeds.inputs.push_back(Encode(Standard(static_cast<uint8_t>(flags))));

    // One damage each, to the board's set with and without the OS service.
    const std::function<void(TableSet&)> damages[] = {
        // Root table lengths: short of its header, past the entry limit, the largest word.
        [](TableSet& s) { sim::PutU32(s.rsdt, 4, 35); },
        [](TableSet& s) { sim::PutU32(s.rsdt, 4, 1064 + 400); },
        [](TableSet& s) { sim::PutU32(s.rsdt, 4, 0xFFFFFFFF); },
        // Entries of 0, at the edge of memory, and the root table listing itself.
        [](TableSet& s) { s.rsdt = Rsdt({0, U32(kReservedEnd - 36), U32(L::kFadtAddress)}); },
        [](TableSet& s) { s.rsdt = Rsdt({U32(kReservedEnd - 35), U32(L::kFadtAddress)}); },
        [](TableSet& s) { s.rsdt = Rsdt({U32(L::kRsdtAddress), U32(L::kFadtAddress)}); },
        // A FADT under another signature is still found through its DSDT address.
        [](TableSet& s) { std::memcpy(s.fadt.data(), "FADT", 4); },
        // FADTs too short for the words read from them.
        [](TableSet& s) { s.fadt.resize(40); sim::PutU32(s.fadt, 4, 40); },
        [](TableSet& s) { s.fadt.resize(44); sim::PutU32(s.fadt, 4, 44); },
        [](TableSet& s) { sim::PutU32(s.fadt, 4, 0x2000); },
        // DSDT addresses whose header, or only its 44-byte read, leaves memory.
        [](TableSet& s) { sim::PutU32(s.fadt, 40, U32(kReservedEnd - 36)); },
        [](TableSet& s) { sim::PutU32(s.fadt, 40, U32(kReservedEnd - 40)); },
        [](TableSet& s) { sim::PutU32(s.fadt, 40, 0xFFFFFFF0); },
        // FACS addresses: none, nowhere, its lock word at the edge of memory; a lock held by the firmware.
        [](TableSet& s) { sim::PutU32(s.fadt, 36, 0); },
        [](TableSet& s) { sim::PutU32(s.fadt, 36, U32(kReservedEnd - 20)); },
        [](TableSet& s) { sim::PutU32(s.facs, 16, 2); },
        // PM1 event block: none, or a port that never shows the lock enabled.
        [](TableSet& s) { sim::PutU32(s.fadt, 56, 0); },
        [](TableSet& s) { sim::PutU32(s.fadt, 56, 0x0F00); },
        // DSDT lengths: 0, short of the header, past the end of memory.
        [](TableSet& s) { sim::PutU32(s.dsdt, 4, 0); },
        [](TableSet& s) { sim::PutU32(s.dsdt, 4, 20); },
        [](TableSet& s) { sim::PutU32(s.dsdt, 4, 0x7FFFFFFF); },
        // "RAMB" cut short at the table's end, of value 0, at the edge of memory.
        [](TableSet& s) { s.dsdt = Dsdt({{0x08, 'R', 'A', 'M', 'B', 0x0C, 0x00, 0x00}}); },
        [](TableSet& s) { s.dsdt = Dsdt({sim::AmlNameDword("RAMB", 0)}); },
        [](TableSet& s) { s.dsdt = Dsdt({sim::AmlNameDword("RAMB", U32(kReservedEnd - 0x8000))}); },
        // Records named at the edge of memory, and a "KOTR" without its name operator.
        [](TableSet& s) {
            s.dsdt = Dsdt({sim::AmlNameDword("RAMB", U32(sim::layout::kVariableBufferAddress)),
                           sim::AmlNameDword("KOPW", U32(kReservedEnd - 16)), {'K', 'O', 'T', 'R', 0x0C, 1, 2, 3, 4, 5}});
        },
        // Root pointers at the window's end: the address word whole, then cut.
        [](TableSet& s) { s.rsdpOffset = 0x20000 - 20; },
        [](TableSet& s) { s.rsdpOffset = 0x20000 - 19; },
        [](TableSet& s) { s.rsdp.clear(); },
    };
    for (const auto& damage : damages)
        for (const int flags : {0, kOsService}) {
            TableSet s = Standard(static_cast<uint8_t>(flags));
            damage(s);
            seeds.inputs.push_back(Encode(s));
        }
    seeds.favoured = std::string_view("RSD PTR FACPDSDTFACSRAMBKOPWKOTR\x08\x0C\x7B\x24\x00", 37);
    return seeds;
}
