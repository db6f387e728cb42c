#include "firmware/discovery.h"

#include "firmware/acpi_tables.h"
#include "firmware/bios_variables.h"
#include "firmware/global_lock.h"

namespace firmware {

// Every lazily found fact has its line here. The SMBus host controller's base
// address, found through PCI when the SMBus engine first runs, joins them here.
void ResetDiscovery() {
    ForgetAcpiRootTable();
    ForgetVariableBuffer();
    ForgetGlobalLockTables();
}

}  // namespace firmware
