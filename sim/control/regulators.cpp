/*
 * Answers queries for what the board's regulators deliver and how they are set. The exported
 * functions check their pointers and pass a local to Rail, VrmSetting or the PMIC model, copying
 * it to the caller on success alone, so a failed call leaves the caller's value as it was. Both
 * helpers reach the regulators on the bus through OnBus, so a device that is not attached gives an
 * error instead of a reading.
 */
#include "sim/control/regulators.h"

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/chipset/pch_primary_rail.h"
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_aux_regulators.h"
#include "sim/smbus/smbus_input_rail_regulator.h"
#include "sim/smbus/smbus_pmics.h"
#include "sim/smbus/smbus_vr_controller.h"

using sim::Board;

namespace {

// A device counts as on the board when the bus has it attached.
template <class T>
T* OnBus(T& device, uint8_t address) {
    // The lookup only tests presence; the caller's own reference is what comes back, so address
    // must be the one this device is attached at.
    return Board::Instance().Devices().smbus.FindDevice(address) == nullptr ? nullptr : &device;
}

bool Aux(const sim::AuxRail& rail, int32_t& mv) {
    auto* aux = OnBus(Board::Instance().Devices().auxRegulators, rail.address);
    return aux && aux->OutputMillivolts(rail, mv);
}

bool Rail(uint32_t rail, int32_t& mv) {
    using sim::AuxRegulators;
    switch (rail) {
        case SIM_RAIL_CPU_CORE:
        case SIM_RAIL_CPU_GRAPHICS: {
            auto* vr = OnBus(Board::Instance().Devices().vrController, 0x20);
            if (vr == nullptr) return false;
            mv = vr->OutputMillivolts(rail == SIM_RAIL_CPU_CORE ? sim::VrController::kCore : sim::VrController::kGraphics);
            return true;
        }
        case SIM_RAIL_CPU_INPUT: {
            auto* r = OnBus(Board::Instance().Devices().inputRail, 0x22);
            if (r == nullptr) return false;
            mv = r->OutputMillivolts();
            return true;
        }
        case SIM_RAIL_MEMORY_CONTROLLER: return Aux(AuxRegulators::kMemoryController, mv);
        case SIM_RAIL_PLL_TERMINATION: return Aux(AuxRegulators::kPllTermination, mv);
        case SIM_RAIL_CPU_SMALL_1V8: return Aux(AuxRegulators::kCpuSmallRail18, mv);
        case SIM_RAIL_PCH_CORE: return Aux(AuxRegulators::kPchCore, mv);
        case SIM_RAIL_PCH_PRIMARY_1V05: return Aux(AuxRegulators::kPchPrimary105, mv);
        case SIM_RAIL_PCH_PRIMARY_1V8: return sim::PchPrimaryRailMillivolts(Board::Instance(), mv);
        default: return false;
    }
}

// 1 done, 0 the phase groups differ, -1 no such setting or regulator.
int VrmSetting(uint32_t setting, int32_t& value) {
    using Loop = sim::VrController::Loop;
    // Handled first because its number, 6, lies above the range check below, which ends at 5, and
    // it needs the input-rail regulator rather than controller 0x20.
    if (setting == SIM_VRM_INPUT_LOADLINE_UOHM) {
        auto* r = OnBus(Board::Instance().Devices().inputRail, 0x22);
        if (r == nullptr) return -1;
        value = r->LoadLineMicroohms();
        return 1;
    }
    auto* vr = OnBus(Board::Instance().Devices().vrController, 0x20);
    if (vr == nullptr || setting > SIM_VRM_GRAPHICS_SWITCHING_KHZ) return -1;
    // Settings 0 to 2 belong to the core loop and 3 to 5 to the graphics loop: 4 picks Graphics
    // here and then reaches the default case, which reads that loop's current limit.
    const Loop loop = setting >= SIM_VRM_GRAPHICS_LOADLINE_UOHM ? Loop::Graphics : Loop::Core;
    switch (setting) {
        case SIM_VRM_CPU_LOADLINE_UOHM:
        case SIM_VRM_GRAPHICS_LOADLINE_UOHM: return vr->LoadLineMicroohms(loop, value) ? 1 : 0;
        case SIM_VRM_CPU_SWITCHING_KHZ:
        case SIM_VRM_GRAPHICS_SWITCHING_KHZ: return vr->SwitchingKilohertz(loop, value) ? 1 : 0;
        default: value = vr->CurrentLimitPercent(loop); return 1;
    }
}

}  // namespace

extern "C" {

int SimRailMillivolts(uint32_t rail, int32_t* millivolts) {
    int32_t mv = 0;
    if (millivolts == nullptr || !Rail(rail, mv)) return -1;
    *millivolts = mv;
    return 0;
}

int SimVrmSettingValue(uint32_t setting, int32_t* value) {
    int32_t v = 0;
    if (value == nullptr) return -1;
    const int found = VrmSetting(setting, v);
    // VrmSetting's 0 (phase groups differ) becomes -2 and its -1 stays -1.
    if (found != 1) return found == 0 ? -2 : -1;
    *value = v;
    return 0;
}

int SimPmicValue(uint8_t address, uint32_t output, int32_t* value) {
    using Output = sim::MemoryModulePmics::Output;
    auto& pmics = Board::Instance().Devices().pmics;
    int32_t v = 0;
    // The range test comes before the cast, so no number past the last Output is handed on; the
    // public output numbers must keep the order of Output.
    if (value == nullptr || output > static_cast<uint32_t>(Output::CurrentCapability2) ||
        !pmics.Value(address, static_cast<Output>(output), v))
        return -1;
    *value = v;
    return 0;
}

}  // extern "C"
