/*
 * Reports the checks of one fault kind, testing the number before casting it.
 */
#include "sim/core/board.h"
#include "sim/control/fault_checks.h"

uint64_t SimFaultChecksMade(uint32_t kind) {
    return kind < sim::kFaultKindCount ? sim::Board::Instance().Faults().Checks(static_cast<sim::FaultKind>(kind)) : 0;
}
