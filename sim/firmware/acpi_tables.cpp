// The ACPI tables device: builds the tables the BIOS leaves in memory and
// answers the OS firmware-table service from them.
#include "sim/firmware/acpi_tables.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/firmware/firmware_table_service.h"
#include "sim/chipset/memory_map.h"

namespace sim {

void PutU8(std::vector<uint8_t>& t, size_t o, uint8_t v) { t.at(o) = v; }
void PutU16(std::vector<uint8_t>& t, size_t o, uint16_t v) {
    for (size_t i = 0; i < 2; ++i) t.at(o + i) = static_cast<uint8_t>(v >> (8 * i));
}
void PutU32(std::vector<uint8_t>& t, size_t o, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) t.at(o + i) = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(std::vector<uint8_t>& t, size_t o, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) t.at(o + i) = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(std::span<const uint8_t> t, size_t o) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t{t[o + i]} << (8 * i);
    return v;
}

namespace {

constexpr char kOemId[6] = {'V', 'E', 'L', 'D', 'O', 'R'};
constexpr char kOemTableId[8] = {'K', '9', '0', '0', '-', 'B', ' ', ' '};

uint8_t Sum(const uint8_t* p, size_t n) {
    uint8_t s = 0;
    while (n--) s = static_cast<uint8_t>(s + *p++);
    return s;
}

// Generic address structure: address space, register width, offset, access size, address.
void PutGas(std::vector<uint8_t>& t, size_t o, uint8_t space, uint8_t width, uint8_t access, uint64_t address) {
    PutU8(t, o, space);
    PutU8(t, o + 1, width);
    PutU8(t, o + 2, 0);
    PutU8(t, o + 3, access);
    PutU64(t, o + 4, address);
}

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }
void AppendName(std::vector<uint8_t>& out, const char* name) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(name[i]));
}

std::vector<uint8_t> MakeApic() {
    std::vector<uint8_t> t = AcpiTableHeader("APIC", 44 + 8 + 12, 5);
    PutU32(t, 36, 0xFEE00000);  // local APIC address
    PutU32(t, 40, 1);           // PC-AT compatible dual 8259 setup
    // processor local APIC 0, enabled
    PutU8(t, 44, 0);
    PutU8(t, 45, 8);
    PutU8(t, 46, 0);
    PutU8(t, 47, 0);
    PutU32(t, 48, 1);
    // I/O APIC 2 at 0xFEC00000, interrupt base 0
    PutU8(t, 52, 1);
    PutU8(t, 53, 12);
    PutU8(t, 54, 2);
    PutU32(t, 56, 0xFEC00000);
    PutU32(t, 60, 0);
    FixAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> MakeHpet() {
    std::vector<uint8_t> t = AcpiTableHeader("HPET", 56, 1);
    PutU32(t, 36, 0x8086A201);  // event timer block id
    PutGas(t, 40, 0, 64, 0, 0xFED00000);
    PutU16(t, 53, 0x80);  // minimum clock tick
    FixAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> MakeMcfg() {
    std::vector<uint8_t> t = AcpiTableHeader("MCFG", 60, 1);
    PutU64(t, 44, kPcieWindowBase);
    PutU16(t, 52, 0);  // segment
    PutU8(t, 54, 0);   // first bus
    PutU8(t, 55, 0xFF);
    FixAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> MakeFacs() {
    std::vector<uint8_t> t(64, 0);
    std::memcpy(t.data(), "FACS", 4);
    PutU32(t, 4, 64);
    PutU32(t, 8, 0x4B393042);  // hardware signature
    PutU8(t, 32, 2);           // version
    return t;                  // the FACS carries no checksum
}

// The body of the board's DSDT: the system bus with the host bridge, the
// name objects announcing the SMI buffers, and the sleep state package.
std::vector<uint8_t> StandardAml(bool withKopw, bool withKotr) {
    std::vector<uint8_t> aml;
    // Scope(\_SB) { Device(PCI0) { Name(_HID, EisaId("PNP0A08")) Name(_ADR, 0) } }
    Append(aml, {0x10, 0x1D, 0x5C});
    AppendName(aml, "_SB_");
    Append(aml, {0x5B, 0x82, 0x15});
    AppendName(aml, "PCI0");
    Append(aml, {0x08});
    AppendName(aml, "_HID");
    Append(aml, {0x0C, 0x41, 0xD0, 0x0A, 0x08});
    Append(aml, {0x08});
    AppendName(aml, "_ADR");
    Append(aml, {0x00});
    // The variable service buffer, and the flash and mailbox records.
    const auto ramb = AmlNameDword("RAMB", static_cast<uint32_t>(layout::kVariableBufferAddress));
    aml.insert(aml.end(), ramb.begin(), ramb.end());
    if (withKopw) {
        const auto kopw = AmlNameDword("KOPW", static_cast<uint32_t>(layout::kKopwRecordAddress));
        aml.insert(aml.end(), kopw.begin(), kopw.end());
    }
    if (withKotr) {
        const auto kotr = AmlNameDword("KOTR", static_cast<uint32_t>(layout::kKotrRecordAddress));
        aml.insert(aml.end(), kotr.begin(), kotr.end());
    }
    // Name(_S5_, Package(4) { 7, 0, 0, 0 })
    Append(aml, {0x08});
    AppendName(aml, "_S5_");
    Append(aml, {0x12, 0x07, 0x04, 0x0A, 0x07, 0x00, 0x00, 0x00});
    return aml;
}

}  // namespace

std::vector<uint8_t> AcpiTableHeader(const char* signature, uint32_t length, uint8_t revision) {
    std::vector<uint8_t> t(std::max<uint32_t>(length, 36), 0);
    std::memcpy(t.data(), signature, 4);
    PutU32(t, 4, length);
    PutU8(t, 8, revision);
    std::memcpy(t.data() + 10, kOemId, 6);
    std::memcpy(t.data() + 16, kOemTableId, 8);
    PutU32(t, 24, 0x01072009);  // OEM revision
    std::memcpy(t.data() + 28, "VLDR", 4);
    PutU32(t, 32, 0x00010013);  // creator revision
    return t;
}

void FixAcpiChecksum(std::vector<uint8_t>& table) {
    table.at(9) = 0;
    table[9] = static_cast<uint8_t>(0 - Sum(table.data(), table.size()));
}

std::vector<uint8_t> AmlNameDword(const char* name, uint32_t value) {
    std::vector<uint8_t> aml{0x08};
    AppendName(aml, name);
    aml.push_back(0x0C);
    for (int i = 0; i < 4; ++i) aml.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return aml;
}

std::vector<uint8_t> StandardFadt(uint32_t facsAddress, uint32_t dsdtAddress) {
    using acpi_layout::kPm1aEventBlock;
    std::vector<uint8_t> t = AcpiTableHeader("FACP", 276, 6);
    PutU32(t, 36, facsAddress);
    PutU32(t, 40, dsdtAddress);
    PutU8(t, 45, 1);   // preferred power profile: desktop
    PutU16(t, 46, 9);  // SCI interrupt
    PutU32(t, 48, layout::kSmiCommandPort);
    PutU8(t, 52, 0xA0);  // ACPI enable command
    PutU8(t, 53, 0xA1);  // ACPI disable command
    PutU32(t, 56, kPm1aEventBlock);
    PutU32(t, 64, kPm1aEventBlock + 0x04);  // PM1a control
    PutU32(t, 72, kPm1aEventBlock + 0x50);  // PM2 control
    PutU32(t, 76, kPm1aEventBlock + 0x08);  // PM timer
    PutU32(t, 80, kPm1aEventBlock + 0x60);  // GPE0
    PutU8(t, 88, 4);                        // PM1 event block length
    PutU8(t, 89, 2);
    PutU8(t, 90, 1);
    PutU8(t, 91, 4);
    PutU8(t, 92, 0x20);
    PutU16(t, 108, 0x0003);     // legacy devices, 8042
    PutU32(t, 112, 0x000084A5);  // WBINVD, C1, power button as control method, RTC S4, reset register, ...
    PutGas(t, 116, 1, 8, 1, 0xCF9);  // reset register
    PutU8(t, 128, 0x06);
    PutU64(t, 132, facsAddress);
    PutU64(t, 140, dsdtAddress);
    PutGas(t, 148, 1, 32, 2, kPm1aEventBlock);
    PutGas(t, 172, 1, 16, 2, kPm1aEventBlock + 0x04);
    PutGas(t, 208, 1, 32, 3, kPm1aEventBlock + 0x08);
    FixAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> DsdtWithBody(std::span<const uint8_t> aml) {
    std::vector<uint8_t> t = AcpiTableHeader("DSDT", static_cast<uint32_t>(36 + aml.size()), 2);
    std::copy(aml.begin(), aml.end(), t.begin() + 36);
    FixAcpiChecksum(t);
    return t;
}

std::vector<uint8_t> StandardDsdt(bool withKopw, bool withKotr) {
    return DsdtWithBody(StandardAml(withKopw, withKotr));
}

uint32_t AcpiTablesDevice::OsLookup(uint32_t signature, void* buffer, uint32_t size) {
    return Board::Instance().Devices().acpiTables.Lookup(signature, buffer, size);
}

AcpiTables& BoardAcpiTables() {
    return Board::Instance().Devices().acpiTables;
}

void AcpiTablesDevice::Attach(Board& board) {
    board_ = &board;
    const BoardProfile& p = board.Profile();
    PlaceTable(acpi_layout::kFacsAddress, MakeFacs());
    PlaceTable(acpi_layout::kDsdtAddress, StandardDsdt(p.dsdtHasKopw, p.dsdtHasKotr));
    PlaceTable(acpi_layout::kFadtAddress, StandardFadt(static_cast<uint32_t>(acpi_layout::kFacsAddress),
                                                       static_cast<uint32_t>(acpi_layout::kDsdtAddress)));
    PlaceTable(acpi_layout::kApicAddress, MakeApic());
    PlaceTable(acpi_layout::kHpetAddress, MakeHpet());
    PlaceTable(acpi_layout::kMcfgAddress, MakeMcfg());
    SetRsdtEntries({static_cast<uint32_t>(acpi_layout::kFadtAddress), static_cast<uint32_t>(acpi_layout::kApicAddress),
                    static_cast<uint32_t>(acpi_layout::kHpetAddress), static_cast<uint32_t>(acpi_layout::kMcfgAddress)},
                   std::nullopt);
    PlaceRsdp(p.rsdpOffset, static_cast<uint32_t>(acpi_layout::kRsdtAddress));
    SetAcpiTableLookup(&OsLookup);
}

void AcpiTablesDevice::PlaceRsdp(std::optional<uint32_t> offset, uint32_t rsdtAddress) {
    if (rsdpOffset_) {
        const std::vector<uint8_t> zeros(RsdpBytesFitting(*rsdpOffset_), 0);
        board_->Memory().Write(kLegacyBiosBase + *rsdpOffset_, zeros.data(), zeros.size());
    }
    rsdpOffset_ = offset;
    if (!offset) return;
    if (*offset >= kLegacyBiosSize) throw std::invalid_argument("RSDP outside the BIOS window");
    std::vector<uint8_t> rsdp(36, 0);
    std::memcpy(rsdp.data(), "RSD PTR ", 8);
    std::memcpy(rsdp.data() + 9, kOemId, 6);
    PutU8(rsdp, 15, 2);  // revision: ACPI 2.0 and later
    PutU32(rsdp, 16, rsdtAddress);
    PutU32(rsdp, 20, 36);
    PutU64(rsdp, 24, acpi_layout::kXsdtAddress);
    rsdp[8] = static_cast<uint8_t>(0 - Sum(rsdp.data(), 20));
    rsdp[32] = static_cast<uint8_t>(0 - Sum(rsdp.data(), 36));
    // Near the window's end only the leading bytes land inside it.
    board_->Memory().Write(kLegacyBiosBase + *offset, rsdp.data(), RsdpBytesFitting(*offset));
}

}  // namespace sim
