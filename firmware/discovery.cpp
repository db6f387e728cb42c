#include "firmware/discovery.h"

#include "firmware/acpi_tables.h"
#include "firmware/bios_variables.h"
#include "firmware/global_lock.h"
#include "hw/smbus.h"

namespace firmware {

// Every lazily found fact has its line here.
void ResetDiscovery() {
    ForgetAcpiRootTable();
    ForgetVariableBuffer();
    ForgetGlobalLockTables();
    hw::ForgetSmbusBase();  // the SMBus host controller's I/O base, found through PCI
}

}  // namespace firmware
