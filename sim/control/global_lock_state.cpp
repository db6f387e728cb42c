/*
 * Asks the firmware's own side of the lock and turns the answer into 1 or 0.
 */
#include "sim/control/global_lock_state.h"
#include "sim/firmware/global_lock_firmware.h"

int SimFirmwareOwnsGlobalLock(void) { return sim::BoardGlobalLockFirmware().Owns() ? 1 : 0; }
