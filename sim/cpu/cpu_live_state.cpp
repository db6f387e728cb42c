// What the processor keeps while it runs: the walks of its devices' live
// sections of a state file (sim/core/state_fields.h).
#include "sim/core/board.h"
#include "sim/core/state_fields.h"
#include "sim/cpu/oc_mailbox.h"
#include "sim/cpu/package_power_msrs.h"

namespace sim {

// A command still running when the state was saved goes on running on the board's clock, which
// the state keeps too; only its start in real time (the Windows build's wait) starts over.
void OcMailbox::LiveState(StateFields& fields) {
    for (oc::Domain& d : domains_) fields.Field(d.vfSettings);
    fields.Field(fivr_);
    fields.Field(avx_);
    fields.Field(baseClockKhz_);
    fields.Field(image_);
    fields.Field(inFlight_);
    fields.Field(busyUntilUs_);
    fields.Field(latencyUs_);
    fields.Field(busy_);
    fields.Field(unsettledReads_);
    if (fields.Loading()) startedRealUs_ = 0;
}

void PackagePowerRegisters::LiveState(StateFields& fields) {
    fields.Field(limits_);
    fields.Field(counter_);
    fields.Field(remainder_);
    fields.Field(integratedUs_);
}

}  // namespace sim
