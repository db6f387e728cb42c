// The OS firmware-table service (GetSystemFirmwareTable) as the simulated
// OS offers it: provider 'ACPI' copies a table of the board's BIOS.
#pragma once
#include <cstdint>

#include "platform/callconv.h"

namespace sim {

using FirmwareTableProc = uint32_t(KSTDCALL*)(uint32_t provider, uint32_t tableId, void* buffer, uint32_t size);

// Answers from the tables the ACPI device installs; 0 while there are none.
FirmwareTableProc FirmwareTableServiceEntry();

// The ACPI device hands its lookup here: copy the table with that signature into buffer (size bytes
// at most) and return the table's full length, or 0 when there is no such table.
using AcpiTableLookup = uint32_t (*)(uint32_t signature, void* buffer, uint32_t size);
void SetAcpiTableLookup(AcpiTableLookup lookup);

}  // namespace sim
