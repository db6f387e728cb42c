/*
 * Sets what the simulated package draws and reports, and reads back the limits it is held to.
 * Every call goes through Registers(), which looks up the current board's registers anew.
 */
#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/control/package_power.h"
#include "sim/cpu/package_power_msrs.h"

namespace {
sim::PackagePowerRegisters& Registers() { return sim::Board::Instance().Devices().packagePower; }
}  // namespace

extern "C" {

void SimSetPackagePowerMilliwatts(uint32_t milliwatts) { Registers().SetPowerMilliwatts(milliwatts); }
uint32_t SimPackagePowerMilliwatts(void) { return Registers().PowerMilliwatts(); }
// The value is in raw counter steps; how much energy a step stands for depends on the units
// register.
void SimSetPackageEnergyCounter(uint32_t counts) { Registers().SetEnergyCounter(counts); }
void SimSetPackagePowerUnits(uint64_t value) { Registers().SetUnits(value); }
void SimSetPackagePowerInfo(uint64_t value) { Registers().SetPowerInfo(value); }
uint32_t SimPackagePl1InForceMilliwatts(void) { return Registers().Pl1InForceMilliwatts(); }
uint32_t SimPackagePl2InForceMilliwatts(void) { return Registers().Pl2InForceMilliwatts(); }

}  // extern "C"
