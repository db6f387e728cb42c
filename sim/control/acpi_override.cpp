// Control functions that replace the BIOS's ACPI tables.
#include <span>

#include "sim/firmware/acpi_tables.h"
#include "sim/control/acpi_override.h"

extern "C" {

void SimClearAcpiTables(void) { sim::BoardAcpiTables().Clear(); }

// Returns -1 both for a null buffer with a nonzero length and for a placement the tables refuse.
int SimPlaceAcpiBytes(uint64_t address, const void* bytes, uint32_t length, int offer_to_os) {
    // Null with length zero passes and becomes an empty span.
    if (bytes == nullptr && length != 0) return -1;
    const std::span<const uint8_t> view(static_cast<const uint8_t*>(bytes), length);
    return sim::BoardAcpiTables().PlaceBytes(address, view, offer_to_os != 0) ? 0 : -1;
}

}  // extern "C"
