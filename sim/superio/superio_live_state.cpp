// What the Super I/O keeps while the board runs, with its logical devices,
// monitor banks and watchdog: the walks of its live section of a state file
// (sim/core/state_fields.h).
#include "sim/core/state_fields.h"
#include "sim/superio/super_io.h"
#include "sim/superio/watchdog.h"

namespace sim {

// The configuration key, the index latches and the monitor's bank selection are the access path,
// which every program sets before it reads; the registers behind them are the chip's settings.
void SuperIo::LiveState(StateFields& fields) {
    fields.Transient(configMode_);
    fields.Transient(firstKeySeen_);
    fields.Transient(index_);
    fields.Transient(ldn_);
    fields.Fields(global_);
    for (auto& device : device_) fields.Fields(device);
    fields.Transient(monitorIndex_);
    fields.Transient(bankSelect_);
    for (auto& bank : banks_) fields.Fields(bank);
    watchdog_.LiveState(fields);
}

// A running timer keeps its deadline on the board's clock, which the state keeps too.
void SioWatchdog::LiveState(StateFields& fields) {
    fields.Field(running_);
    fields.Field(expired_);
    fields.Field(resetOutput_);
    fields.Field(unitUs_);
    fields.Field(deadlineUs_);
    fields.Field(resets_);
}

}  // namespace sim
