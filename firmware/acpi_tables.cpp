#include "firmware/acpi_tables.h"

#include <cstring>

#include "firmware/acpi_parse.h"
#include "hw/phys_mapping.h"
#include "platform/callconv.h"
#include "platform/os.h"

namespace firmware {

namespace {

// Found once, kept for the life of the library.
uint32_t g_rsdtAddress = 0;

// The root table address from the BIOS window, 0 when there is none.
uint32_t ScanForRootPointer() {
    hw::PhysMapping window(acpi::kRsdpWindowBase, acpi::kRsdpWindowSize);
    return window ? acpi::ScanRootPointer(window.Bytes(), acpi::kRsdpWindowSize) : 0;
}

enum class Probe { Match, NoMatch, Unmappable };

// An entry or DSDT address of 0 names no table: it is not looked at.
Probe HasSignature(uint32_t address, uint32_t signature) {
    if (address == 0) return Probe::NoMatch;
    hw::PhysMapping header(address, acpi::kHeaderSize);
    if (!header) return Probe::Unmappable;
    return header.U32(0) == signature ? Probe::Match : Probe::NoMatch;
}

// A fixed description table under whatever signature: its DSDT address leads to a "DSDT".
Probe LeadsToDsdt(uint32_t address) {
    if (address == 0) return Probe::NoMatch;
    hw::PhysMapping table(address, acpi::kFadtDsdtOffset + 4);
    if (!table) return Probe::Unmappable;
    return HasSignature(table.U32(acpi::kFadtDsdtOffset), kAcpiSignatureDsdt) == Probe::Match ? Probe::Match
                                                                                               : Probe::NoMatch;
}

template <class Test>
uint32_t WalkEntries(const hw::PhysMapping& root, uint32_t entries, Test test) {
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t entry = root.U32(acpi::kHeaderSize + 4 * i);
        switch (test(entry)) {
        case Probe::Match:
            return entry;
        case Probe::Unmappable:
            return 0;
        case Probe::NoMatch:
            break;
        }
    }
    return 0;
}

using FirmwareTableProc = uint32_t(KSTDCALL*)(uint32_t provider, uint32_t tableId, void* buffer, uint32_t size);
constexpr uint32_t kProviderAcpi = 0x41435049;  // 'ACPI'

}  // namespace

KesmoPhysAddr FindAcpiTable(uint32_t signature) {
    if (g_rsdtAddress == 0) {
        g_rsdtAddress = ScanForRootPointer();
        if (g_rsdtAddress == 0) return 0;
    }
    hw::PhysMapping root(g_rsdtAddress, acpi::kRsdtMappedSize);
    if (!root) return 0;
    const uint32_t entries = acpi::RootTableEntryCount(root.U32(acpi::kHeaderLengthOffset));

    uint32_t found = WalkEntries(root, entries, [signature](uint32_t entry) { return HasSignature(entry, signature); });
    if (found == 0 && signature == kAcpiSignatureFacp) found = WalkEntries(root, entries, LeadsToDsdt);
    return found;
}

uint32_t ReadAcpiTable(uint32_t signature, void* buffer, uint32_t bufferSize) {
    void* kernel = os::LoadLibrary("kernel32.dll");
    void* proc = kernel != nullptr ? os::GetProcAddress(kernel, "GetSystemFirmwareTable") : nullptr;
    if (proc != nullptr) {
        const auto service = reinterpret_cast<FirmwareTableProc>(proc);
        const uint32_t size = service(kProviderAcpi, signature, buffer, bufferSize);
        return size >= 1 && size <= bufferSize ? 1 : 0;
    }

    // Older systems: the table as the BIOS left it in memory. A buffer too
    // small for the length word cannot tell how much to copy.
    if (buffer == nullptr || bufferSize < acpi::kHeaderLengthOffset + 4) return 0;
    const KesmoPhysAddr address = FindAcpiTable(signature);
    if (address == 0) return 0;
    hw::PhysMapping table(address, bufferSize);
    if (!table) return 0;
    uint32_t length = table.U32(acpi::kHeaderLengthOffset);
    if (length > bufferSize) length = bufferSize;
    std::memcpy(buffer, table.Bytes(), length);
    return 1;
}

void ForgetAcpiRootTable() { g_rsdtAddress = 0; }

}  // namespace firmware
