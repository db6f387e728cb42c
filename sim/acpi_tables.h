// The BIOS's ACPI tables on the simulated board: an RSDP in the 0xE0000
// window (where the profile puts it), an RSDT and XSDT, a FADT announcing the
// SMI command port, the PM1a event block, the FACS and the DSDT, a FACS with
// the global lock word, a DSDT carrying the name objects of the BIOS's SMI
// buffers, and a few tables a real firmware also lists (APIC, HPET, MCFG).
// The builder calls let tests reshape the tables the way odd firmware does.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/firmware_layout.h"

namespace sim {

namespace acpi_layout {
inline constexpr uint64_t kRsdtAddress = layout::kAcpiTablesBase;            // room for 0x7F0 entries
inline constexpr uint64_t kXsdtAddress = layout::kAcpiTablesBase + 0x2000;
inline constexpr uint64_t kFadtAddress = layout::kAcpiTablesBase + 0x3000;
inline constexpr uint64_t kFacsAddress = layout::kAcpiTablesBase + 0x3400;   // 64-byte aligned
inline constexpr uint64_t kApicAddress = layout::kAcpiTablesBase + 0x3500;
inline constexpr uint64_t kHpetAddress = layout::kAcpiTablesBase + 0x3600;
inline constexpr uint64_t kMcfgAddress = layout::kAcpiTablesBase + 0x3700;
inline constexpr uint64_t kDsdtAddress = layout::kAcpiTablesBase + 0x4000;   // up to 0x8000 bytes
inline constexpr uint64_t kSpareAddress = layout::kAcpiTablesBase + 0xC000;  // free for tests' own tables
inline constexpr uint64_t kSpareSize = 0x4000;
inline constexpr uint32_t kFacsGlobalLockOffset = 16;
inline constexpr uint16_t kPm1aEventBlock = 0x1800;  // ACPI I/O base of the chipset
}  // namespace acpi_layout

// Little-endian field access in a table being built.
void PutU8(std::vector<uint8_t>& table, size_t offset, uint8_t value);
void PutU16(std::vector<uint8_t>& table, size_t offset, uint16_t value);
void PutU32(std::vector<uint8_t>& table, size_t offset, uint32_t value);
void PutU64(std::vector<uint8_t>& table, size_t offset, uint64_t value);
uint32_t GetU32(std::span<const uint8_t> table, size_t offset);

// A description table of `length` bytes with its standard header filled in
// (signature, length, revision, the board's OEM words) and a zero body.
std::vector<uint8_t> AcpiTableHeader(const char* signature, uint32_t length, uint8_t revision);
// Sets the header checksum byte so that the table's bytes add up to 0.
void FixAcpiChecksum(std::vector<uint8_t>& table);
// The AML of Name(NAME, <32-bit constant>): 08 'N' 'A' 'M' 'E' 0C value.
std::vector<uint8_t> AmlNameDword(const char* name, uint32_t value);

// The board's own tables, as its BIOS builds them.
std::vector<uint8_t> StandardFadt(uint32_t facsAddress, uint32_t dsdtAddress);
std::vector<uint8_t> StandardDsdt(bool withKopw, bool withKotr);
// A DSDT with the given AML after the header.
std::vector<uint8_t> DsdtWithBody(std::span<const uint8_t> aml);

class AcpiTables {
public:
    virtual ~AcpiTables() = default;

    // Writes a table at a physical address (the length is the vector's) and
    // lets the OS firmware-table service offer it under its signature. A
    // table at an address where another one was listed replaces it.
    virtual void PlaceTable(uint64_t address, const std::vector<uint8_t>& table) = 0;
    // A new RSDT at its usual address listing these entries; its length
    // field says `length` when given (a short or lying RSDT), else the true one.
    virtual void SetRsdtEntries(const std::vector<uint32_t>& entries, std::optional<uint32_t> length = {}) = 0;
    virtual std::vector<uint32_t> RsdtEntries() const = 0;
    // Moves the root pointer to that offset of the 0xE0000 window (the old one
    // is wiped) with this root table address; none when `offset` is empty.
    virtual void PlaceRsdp(std::optional<uint32_t> windowOffset, uint32_t rsdtAddress) = 0;
    // The OS service forgets a signature (as if the OS had not kept that table).
    virtual void HideFromOs(const char* signature) = 0;

    // A firmware without tables: the root pointer's window and the tables'
    // area wiped, nothing left for the OS service to offer.
    virtual void Clear() = 0;
    // Writes bytes as they are (a damaged table, a root pointer) at a physical
    // address; false when they do not fit in memory there. With `offerToOs`,
    // the OS service offers them under their first four bytes (8 bytes at least).
    virtual bool PlaceBytes(uint64_t address, std::span<const uint8_t> bytes, bool offerToOs) = 0;

    // The global lock word of the FACS, as the firmware sees it.
    virtual uint32_t GlobalLockWord() const = 0;
    virtual void SetGlobalLockWord(uint32_t word) = 0;
};

// The tables device of the current board.
AcpiTables& BoardAcpiTables();

}  // namespace sim
