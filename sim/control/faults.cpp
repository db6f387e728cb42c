// Control functions of the seeded fault layer: kinds, arming, what fired and what was asked.
#include "sim/control/faults.h"

#include "sim/core/board.h"

using sim::Board;

extern "C" {

uint32_t SimFaultKindCount(void) { return sim::kFaultKindCount; }
// The same number indexes this table and is cast to FaultKind for arming, so the table has to keep
// the enum's order, or a name would stand for another fault.
const char* SimFaultName(uint32_t k) { return k < sim::kFaultKindCount ? sim::kFaultKinds[k].name : nullptr; }
void SimSeedFaults(uint32_t seed) { Board::Instance().Faults().Seed(seed); }
void SimArmFault(uint32_t k, uint32_t skip, uint32_t count) {
    // An unknown kind is dropped without a sign, as there is no result to carry an error.
    if (k < sim::kFaultKindCount) Board::Instance().Faults().Arm(static_cast<sim::FaultKind>(k), skip, count);
}
void SimArmRandomFault(uint32_t k, uint32_t perMille) {
    if (k < sim::kFaultKindCount) Board::Instance().Faults().ArmRandom(static_cast<sim::FaultKind>(k), perMille);
}
void SimClearFaults(void) { Board::Instance().Faults().Clear(); }
uint64_t SimFaultsInjected(uint32_t k) {
    // 0 means either an unknown kind or one that has not fired.
    return k < sim::kFaultKindCount ? Board::Instance().Faults().Injected(static_cast<sim::FaultKind>(k)) : 0;
}
uint64_t SimFaultChecksMade(uint32_t kind) {
    return kind < sim::kFaultKindCount ? Board::Instance().Faults().Checks(static_cast<sim::FaultKind>(kind)) : 0;
}
int SimFaultKindChecked(uint32_t kind) {
    // The range test guards the table access. The result is 1 exactly when SimFaultKindDevice
    // gives a name.
    return kind < sim::kFaultKindCount && sim::kFaultKinds[kind].checkedBy != nullptr ? 1 : 0;
}
const char* SimFaultKindDevice(uint32_t kind) {
    return kind < sim::kFaultKindCount ? sim::kFaultKinds[kind].checkedBy : nullptr;
}

}  // extern "C"
