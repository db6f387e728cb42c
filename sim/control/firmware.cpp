// Control functions of the ACPI global lock and the PM1 event block.
#include "sim/control/firmware.h"

#include "sim/chipset/pm1_event_block.h"
#include "sim/firmware/acpi_tables.h"
#include "sim/firmware/global_lock_firmware.h"

extern "C" {

uint32_t SimGlobalLockWord(void) { return sim::BoardAcpiTables().GlobalLockWord(); }
void SimSetGlobalLockWord(uint32_t word) { sim::BoardAcpiTables().SetGlobalLockWord(word); }
int SimFirmwareHoldGlobalLock(uint32_t sleeps) { return sim::BoardGlobalLockFirmware().HoldLock(sleeps) ? 1 : 0; }
uint32_t SimPm1Status(void) {
    const sim::Pm1EventBlock& pm1 = sim::BoardPm1EventBlock();
    return pm1.Status() | uint32_t{pm1.Enable()} << 16;
}

}  // extern "C"
