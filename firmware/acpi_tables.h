// Finding the BIOS's ACPI description tables by signature and copying one
// into a caller's buffer. Shared by the plug-in and both widths of the update
// module: no tracing, no plug-in code, physical addresses as KesmoPhysAddr
// (the tables themselves hold 32-bit addresses).
#pragma once
#include <cstdint>

#include "hw/kesmo.h"

namespace firmware {

// A signature as the 32-bit word holding its four characters in memory order.
constexpr uint32_t AcpiSignature(const char (&text)[5]) {
    return uint32_t{static_cast<uint8_t>(text[0])} | uint32_t{static_cast<uint8_t>(text[1])} << 8 |
           uint32_t{static_cast<uint8_t>(text[2])} << 16 | uint32_t{static_cast<uint8_t>(text[3])} << 24;
}
inline constexpr uint32_t kAcpiSignatureFacp = AcpiSignature("FACP");
inline constexpr uint32_t kAcpiSignatureDsdt = AcpiSignature("DSDT");
static_assert(kAcpiSignatureFacp == 0x50434146);

// Layout of the structures read (offsets in bytes, little-endian).
namespace acpi {
inline constexpr KesmoPhysAddr kRsdpWindowBase = 0xE0000;  // the root pointer lies in here
inline constexpr uint32_t kRsdpWindowSize = 0x20000;
inline constexpr uint32_t kRsdpRsdtAddressOffset = 16;
inline constexpr uint32_t kHeaderSize = 36;  // every description table starts with it
inline constexpr uint32_t kHeaderLengthOffset = 4;
inline constexpr uint32_t kRsdtMaxEntries = 256;  // the most the walk examines
inline constexpr uint32_t kRsdtMappedSize = kHeaderSize + 4 * kRsdtMaxEntries;
inline constexpr uint32_t kFadtFacsOffset = 36;
inline constexpr uint32_t kFadtDsdtOffset = 40;
inline constexpr uint32_t kFadtSmiCommandOffset = 48;
inline constexpr uint32_t kFadtPm1aEventBlockOffset = 56;
static_assert(kRsdtMappedSize == 1060);
}  // namespace acpi

// Physical address of the first table with that signature, or 0. Tables
// whose signature is not "FACP" but whose DSDT address (offset 40) leads to
// a "DSDT" are found for "FACP" when no table carries that signature.
KesmoPhysAddr FindAcpiTable(uint32_t signature);

// 1 when the buffer now holds the table (the OS firmware-table service when
// the system has one, else the table found in memory, cut to the buffer), 0
// otherwise.
uint32_t ReadAcpiTable(uint32_t signature, void* buffer, uint32_t bufferSize);

// Forgets the root table address found so far (the next search scans again).
// One part of ResetDiscovery (firmware/discovery.h).
void ForgetAcpiRootTable();

}  // namespace firmware
