// BIOS-provided buffers announced through named 32-bit objects in the DSDT
// ("KOPW", "KOTR"): the object's value is the physical address of a record
// of 32-bit fields.
#pragma once
#include <cstdint>

namespace floq {

// Copies the record's first `fieldCount` u32 fields into `fields`. False when the FADT cannot be
// fetched, the DSDT address is 0 or unreadable, the object is absent or its value is 0, or the record
// cannot be mapped; the caller then uses buffers of its own. Every mapping and allocation of the
// lookup is released before it returns.
bool LookupDsdtRecord(const char (&name)[5], uint32_t* fields, uint32_t fieldCount);

// The ACPI table fetch: copies the table with that signature into buffer (at most size bytes).
bool FetchAcpiTable(uint32_t signature, void* buffer, uint32_t size);

}  // namespace floq
