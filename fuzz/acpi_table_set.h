// The input of acpi_table_set_fuzz: a whole ACPI table set. Byte 0 holds the
// flags, then a 32-bit offset of the root pointer in the 0xE0000 window,
// then five chunks, each a 16-bit little-endian length and that many bytes:
// the root pointer, RSDT, FADT, FACS and DSDT. Each table lies at the board's
// usual address; a chunk longer than the room there is cut, a short input
// ends the set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace acpi_fuzz {

// The flags.
inline constexpr uint8_t kOsService = 1;    // the OS offers the tables through its firmware-table service
inline constexpr uint8_t kLinkTables = 2;   // the RSDP, RSDT entry 0, the FADT's FACS and DSDT words lead to the tables
inline constexpr uint8_t kTrueLengths = 4;  // each table's length word says its chunk's size
inline constexpr uint8_t kRepeat = 8;       // discovery again after a run over the board's own tables: the same answers

enum Table : size_t { kRsdp, kRsdt, kFadt, kFacs, kDsdt, kTableCount };

inline constexpr uint32_t kBoardRsdpOffset = 0x10A40;

struct TableSet {
    uint8_t flags = 0;
    uint32_t rsdpOffset = kBoardRsdpOffset;
    std::vector<uint8_t> tables[kTableCount];
};

// Where each table lies and the room it has there.
uint64_t TableAddress(Table table, uint32_t rsdpOffset);
uint32_t TableRoom(Table table);

TableSet Decode(const uint8_t* data, size_t size);
std::vector<uint8_t> Encode(const TableSet& set);

// The board's own tables, linked as its BIOS links them.
TableSet BoardTableSet(uint8_t flags);

}  // namespace acpi_fuzz
