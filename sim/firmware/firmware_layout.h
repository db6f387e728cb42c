// Where the simulated BIOS keeps its tables and SMI buffers, inside the
// firmware-reserved RAM of sim/memory_map.h. The ACPI tables announce these
// addresses to the operating system and the libraries.
#pragma once
#include <cstdint>

#include "sim/chipset/memory_map.h"

namespace sim::layout {

inline constexpr uint64_t kAcpiTablesBase = kFirmwareReservedBase;             // RSDT, FADT, FACS, DSDT, ...
inline constexpr uint64_t kAcpiTablesSize = 0x10000;
inline constexpr uint64_t kVariableBufferAddress = kFirmwareReservedBase + 0x10000;  // "RAMB": variable service buffer
inline constexpr uint64_t kVariableBufferSize = 0x1000;
inline constexpr uint64_t kKopwRecordAddress = kFirmwareReservedBase + 0x11000;  // "KOPW": flash buffers record
inline constexpr uint64_t kKotrRecordAddress = kFirmwareReservedBase + 0x12000;  // "KOTR": variable mailbox record
inline constexpr uint64_t kServiceBuffersBase = kFirmwareReservedBase + 0x20000; // buffers the records point to
inline constexpr uint64_t kServiceBuffersSize = kFirmwareReservedSize - 0x20000;

// The APM command port on which every software SMI of this BIOS is raised.
inline constexpr uint16_t kSmiCommandPort = 0xB2;

static_assert(kServiceBuffersBase + kServiceBuffersSize == kFirmwareReservedBase + kFirmwareReservedSize);

}  // namespace sim::layout
