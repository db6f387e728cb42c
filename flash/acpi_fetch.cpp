// The ACPI table fetch of the firmware services, as the update module uses it.
#include "flash/dsdt_lookup.h"

namespace floq {

bool FetchAcpiTable(uint32_t, void*, uint32_t) { return false; }

}  // namespace floq
