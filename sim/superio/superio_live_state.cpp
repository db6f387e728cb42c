// What the Super I/O keeps while the board runs, with its logical devices,
// monitor banks and watchdog: the walks of its live section of a state file
// (sim/core/state_fields.h).
#include "sim/core/state_fields.h"
#include "sim/superio/super_io.h"
#include "sim/superio/watchdog.h"

namespace sim {

void SuperIo::LiveState(StateFields& fields) {
    fields.Field(configMode_);
    fields.Field(firstKeySeen_);
    fields.Field(index_);
    fields.Field(ldn_);
    fields.Fields(global_);
    for (auto& device : device_) fields.Fields(device);
    fields.Field(monitorIndex_);
    fields.Field(bankSelect_);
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
