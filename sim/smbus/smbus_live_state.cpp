// What the SMBus controller and the devices on its bus keep while the board
// runs: the walks of their live sections of a state file
// (sim/core/state_fields.h).
#include "sim/core/state_fields.h"
#include "sim/smbus/smbus_aux_regulators.h"
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_input_rail_regulator.h"
#include "sim/smbus/smbus_pmics.h"
#include "sim/smbus/smbus_vr_controller.h"

namespace sim {

void SmbusRegisterFile::RegisterFields(StateFields& fields) { fields.Fields(regs_); }

// A transaction under way when the state was saved completes at its time on the board's clock,
// which the state keeps too; when the last one that completed did so is no part of a register. The
// status, the transfer registers and the transaction are the bus's traffic; the semaphore and the
// auxiliary control are held settings.
void SmbusHostController::LiveState(StateFields& fields) {
    fields.Transient(status_);
    fields.Field(inUse_);
    for (uint8_t* reg : {&control_, &command_, &slaveAddress_, &data0_, &data1_}) fields.Transient(*reg);
    fields.Field(auxControl_);
    fields.Transient(transactionRunning_);
    uint64_t completion = transactionRunning_ ? completionUs_ : 0;
    fields.Transient(completion);
    if (fields.Loading()) completionUs_ = completion;
    fields.Below(outcome_, static_cast<uint64_t>(Outcome::Lost) + 1);
    fields.Transient(readTransaction_);
    fields.Transient(wordTransaction_);
    fields.Transient(readData_);
}

void VrController::LiveState(StateFields& fields) { RegisterFields(fields); }

void InputRailRegulator::LiveState(StateFields& fields) { RegisterFields(fields); }

void AuxRegulators::LiveState(StateFields& fields) {
    a_.RegisterFields(fields);
    b_.RegisterFields(fields);
}

// The slots fitted first: a state of a board with other modules does not fit.
void MemoryModulePmics::LiveState(StateFields& fields) {
    for (const auto& pmic : pmics_) fields.Same(pmic ? 1 : 0);
    for (const auto& pmic : pmics_)
        if (pmic) pmic->RegisterFields(fields);
}

}  // namespace sim
