/* Replacing the BIOS's ACPI tables wholesale, for firmware that is odd or
   damaged in ways the board's own tables are not: wipe them all, then place
   bytes where they are wanted. */
#pragma once
#include "sim/control/api.h"

SIM_DECLS_BEGIN

/* no root pointer in the 0xE0000 window, the tables' area zeroed, nothing offered by the OS service */
SIM_API void SimClearAcpiTables(void);
/* writes the bytes as they are at a physical address; with offer_to_os set, the OS firmware-table
   service offers them under their first four bytes (8 bytes at least). 0, or -1 when they do not
   fit in the board's memory there */
SIM_API int SimPlaceAcpiBytes(uint64_t address, const void* bytes, uint32_t length, int offer_to_os);

SIM_DECLS_END
