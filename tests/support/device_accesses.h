// Every access the libraries made of the board's devices and BIOS since the
// counters were last reset: ports, MSRs, mappings, SMIs, mailbox commands,
// SMBus transactions, global lock attempts. A request refused before any work
// leaves it at 0.
#pragma once
#include <cstdint>

#include "sim/control.h"

namespace test_support {

inline uint64_t DeviceAccessCount() {
    uint64_t total = 0;
    for (const char* name : {"port_read", "port_write", "msr_read", "msr_write", "map", "allocate", "smi",
                             "mailbox_command", "smbus_transaction", "lock"})
        total += SimCounterValue(static_cast<uint32_t>(SimCounterByName(name)));
    return total;
}

}  // namespace test_support
