// What the processor keeps while it runs: the walks of its devices' live
// sections of a state file (sim/core/state_fields.h).
#include "sim/core/board.h"
#include "sim/core/state_fields.h"
#include "sim/cpu/oc_mailbox.h"
#include "sim/cpu/package_power_msrs.h"

namespace sim {

// A command still running when the state was saved goes on running on the board's clock, which
// the state keeps too. One that has had its time is done: when it ended is no part of the register.
void OcMailbox::LiveState(StateFields& fields) {
    for (oc::Domain& d : domains_) fields.Field(d.vfSettings);
    fields.Field(fivr_);
    fields.Field(avx_);
    fields.Field(baseClockKhz_);
    // The register's reply and a command under way are traffic, not settings.
    fields.Transient(image_);
    const bool running = busy_ && !CommandDone();
    bool busy = running;
    uint64_t inFlight = running ? inFlight_ : 0, until = running ? busyUntilUs_ : 0;
    fields.Transient(busy);
    fields.Transient(inFlight);
    fields.Transient(until);  // not how a fault showed the register mid-update: faults are per run
    if (!fields.Loading()) return;
    busy_ = busy;
    inFlight_ = inFlight;
    busyUntilUs_ = until;
}

// The energy counter runs with the board's clock, which the state keeps too.
void PackagePowerRegisters::LiveState(StateFields& fields) {
    fields.Field(limits_);
    fields.Transient(counter_);
    fields.Transient(remainder_);
    fields.Transient(integratedUs_);
}

}  // namespace sim
