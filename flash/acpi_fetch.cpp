// The ACPI table fetch of the firmware services, as the update module uses it.
#include "firmware/acpi_tables.h"
#include "flash/dsdt_lookup.h"

namespace floq {

bool FetchAcpiTable(uint32_t signature, void* buffer, uint32_t size) {
    return firmware::ReadAcpiTable(signature, buffer, size) == 1;
}

}  // namespace floq
