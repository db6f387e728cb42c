// The BIOS's ACPI tables on the simulated board: an RSDP in the 0xE0000
// window (where the profile puts it), an RSDT and XSDT, a FADT announcing the
// SMI command port, the PM1a event block, the FACS and the DSDT, a FACS with
// the global lock word, a DSDT carrying the name objects of the BIOS's SMI
// buffers, and a few tables a real firmware also lists (APIC, HPET, MCFG).
// The builder calls let tests reshape the tables the way odd firmware does.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/firmware/firmware_layout.h"
#include "sim/chipset/memory_map.h"
#include "sim/core/board.h"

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

class AcpiTablesDevice : public Device, public AcpiTables {
public:
    const char* Name() const override { return "acpi-tables"; }

    void Attach(Board& board) override;

    void PlaceTable(uint64_t address, const std::vector<uint8_t>& table) override {
        if (table.size() < 8 || !board_->Memory().Write(address, table.data(), table.size()))
            throw std::invalid_argument("ACPI table does not fit there");
        for (auto it = osTables_.begin(); it != osTables_.end();)
            it = it->second == address ? osTables_.erase(it) : std::next(it);
        uint32_t signature;
        std::memcpy(&signature, table.data(), 4);
        osTables_[signature] = address;
    }

    void SetRsdtEntries(const std::vector<uint32_t>& entries, std::optional<uint32_t> length) override {
        constexpr size_t kRoom = acpi_layout::kXsdtAddress - acpi_layout::kRsdtAddress;
        const size_t size = 36 + 4 * entries.size();
        if (size > kRoom) throw std::invalid_argument("too many RSDT entries");
        std::vector<uint8_t> rsdt = AcpiTableHeader("RSDT", static_cast<uint32_t>(size), 1);
        for (size_t i = 0; i < entries.size(); ++i) PutU32(rsdt, 36 + 4 * i, entries[i]);
        if (length) PutU32(rsdt, 4, *length);
        FixAcpiChecksum(rsdt);
        board_->Memory().Write(acpi_layout::kRsdtAddress, rsdt.data(), rsdt.size());
        entries_ = entries;
        osTables_[GetU32(rsdt, 0)] = acpi_layout::kRsdtAddress;

        std::vector<uint8_t> xsdt = AcpiTableHeader("XSDT", static_cast<uint32_t>(36 + 8 * entries.size()), 1);
        for (size_t i = 0; i < entries.size(); ++i) PutU64(xsdt, 36 + 8 * i, entries[i]);
        FixAcpiChecksum(xsdt);
        if (board_->Memory().Write(acpi_layout::kXsdtAddress, xsdt.data(), xsdt.size()))
            osTables_[GetU32(xsdt, 0)] = acpi_layout::kXsdtAddress;
    }

    std::vector<uint32_t> RsdtEntries() const override { return entries_; }

    void PlaceRsdp(std::optional<uint32_t> offset, uint32_t rsdtAddress) override;

    void HideFromOs(const char* signature) override {
        uint32_t word;
        std::memcpy(&word, signature, 4);
        osTables_.erase(word);
    }

    void Clear() override {
        const std::vector<uint8_t> window(kLegacyBiosSize, 0), tables(layout::kAcpiTablesSize, 0);
        board_->Memory().Write(kLegacyBiosBase, window.data(), window.size());
        board_->Memory().Write(layout::kAcpiTablesBase, tables.data(), tables.size());
        osTables_.clear();
        entries_.clear();
        rsdpOffset_.reset();
    }

    bool PlaceBytes(uint64_t address, std::span<const uint8_t> bytes, bool offerToOs) override {
        if (bytes.empty()) return true;
        if (!board_->Memory().Write(address, bytes.data(), bytes.size())) return false;
        if (offerToOs && bytes.size() >= 8) osTables_[GetU32(bytes, 0)] = address;
        return true;
    }

    uint32_t GlobalLockWord() const override {
        uint32_t word = 0;
        board_->Memory().Read(acpi_layout::kFacsAddress + acpi_layout::kFacsGlobalLockOffset, &word, 4);
        return word;
    }
    void SetGlobalLockWord(uint32_t word) override {
        board_->Memory().Write(acpi_layout::kFacsAddress + acpi_layout::kFacsGlobalLockOffset, &word, 4);
    }

    // GetSystemFirmwareTable('ACPI', signature): the whole table, or only its
    // size when the buffer is too small for it.
    uint32_t Lookup(uint32_t signature, void* buffer, uint32_t size) {
        auto it = osTables_.find(signature);
        if (it == osTables_.end()) return 0;
        uint32_t header[2] = {};
        if (!board_->Memory().Read(it->second, header, sizeof header)) return 0;
        const uint32_t length = header[1];
        if (buffer == nullptr || size < length) return length;
        return board_->Memory().Read(it->second, buffer, length) ? length : 0;
    }

private:
    static uint32_t OsLookup(uint32_t signature, void* buffer, uint32_t size);
    static size_t RsdpBytesFitting(uint32_t offset) {
        return std::min<size_t>(36, kLegacyBiosSize - offset);
    }

    Board* board_ = nullptr;
    std::map<uint32_t, uint64_t> osTables_;  // what the OS kept of the tables at boot
    std::vector<uint32_t> entries_;
    std::optional<uint32_t> rsdpOffset_;
};

}  // namespace sim
