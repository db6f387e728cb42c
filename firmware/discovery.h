// Everything the firmware services (and the hardware services under them)
// find lazily and keep for the life of the library: the ACPI root table, the
// FADT's ports and the FACS, the variable service's buffer and SMI port, the
// SMBus host controller's base.
// Forgotten together, so that the next use looks again; for tests that build
// a new board under a library already loaded.
#pragma once

namespace firmware {

void ResetDiscovery();

}  // namespace firmware
