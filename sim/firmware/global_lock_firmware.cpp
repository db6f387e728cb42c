#include "sim/firmware/global_lock_firmware.h"

#include "sim/firmware/acpi_tables.h"
#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/control/global_lock_state.h"

namespace sim {
uint32_t OsLockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand) {
    const uint32_t found = __sync_val_compare_and_swap(target, comparand, exchange);
    Board::Instance().Devices().globalLock.NoteOsExchange(target, exchange);
    return found;
}

GlobalLockFirmware& BoardGlobalLockFirmware() {
    return Board::Instance().Devices().globalLock;
}

}  // namespace sim

uint32_t SimGlobalLockWordAddress(void) {
    return static_cast<uint32_t>(sim::acpi_layout::kFacsAddress + sim::acpi_layout::kFacsGlobalLockOffset);
}
