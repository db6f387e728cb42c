// Package power from two readings of the package energy counter.
#include <cstdint>

#include "hw/package_power.h"
#include "hw/msr.h"
#include "platform/os.h"
#include "platform/trace.h"

namespace hw {
namespace {

constexpr uint32_t kFirstSampleMs = 1000;

uint32_t ReadEnergyCounter() { return MsrBits(ReadMsr(MSR_PKG_ENERGY_STATUS), 31, 0); }

}  // namespace

// Power is counts * 10 / counts per joule, then * 1000 / milliseconds. At 16384 counts per joule,
// 1638400 counts in 1000 ms give 1000, which is 100.0 W.
int32_t SamplePackagePower(PackagePowerSample* state) {
    uint32_t elapsedMs;
    uint32_t energy;  // counts since the last reading, modulo the counter's 32 bits
    // Zero marks a missing sample, so a counter or tick that really was 0 also leads back to the
    // sleeping branch.
    if (state->PrevData != 0 && state->PrevCount != 0) {
        Trace("PrevData:%d\n", static_cast<uint32_t>(state->PrevData));
        Trace("PrevCount:%d\n", state->PrevCount);
        const uint32_t counter = ReadEnergyCounter();
        Trace("Data:%d\n", counter);
        const uint32_t now = os::GetTickCount();
        Trace("TickCount:%d\n", now);
        // Unsigned subtraction survives a tick wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
        elapsedMs = now - state->PrevCount;
        Trace("DelayTime:%d\n", elapsedMs);
        // Avoids a division by zero below; the state is untouched, so these counts go into the
        // next sample.
        if (elapsedMs == 0) return state->lastPower;
        // Correct across one wrap of the counter; further wraps between samples cannot be seen.
        energy = counter - static_cast<uint32_t>(state->PrevData);
        Trace("EnergyInterval:%d\n", energy);
        state->PrevCount = now;
        state->PrevData = counter;
    } else {
        elapsedMs = kFirstSampleMs;
        const uint32_t first = ReadEnergyCounter();
        Trace("MsrValue1:%d\n", first);
        os::Sleep(kFirstSampleMs);
        const uint32_t second = ReadEnergyCounter();
        Trace("MsrValue2:%d\n", second);
        state->PrevCount = os::GetTickCount();
        state->PrevData = second;
        energy = second - first;
        Trace("EnergyInterval:%d\n", energy);
    }

    const uint32_t energyUnit = MsrBits(ReadMsr(MSR_RAPL_POWER_UNIT), 12, 8);
    const uint32_t factor = EnergyFactor(energyUnit);
    // The new readings are already stored here, but lastPower keeps its old value.
    if (factor == 0) return 0;
    Trace("PowerUnit:%d\n", factor);
    // Widened first, because more than 429496729 counts times 10 would overflow 32 bits.
    uint64_t tenthsOfJoules = uint64_t{energy} * 10;
    Trace("EnergyInterval2:%d\n", static_cast<uint32_t>(tenthsOfJoules));
    tenthsOfJoules /= factor;
    Trace("EnergyInterval3:%d\n", static_cast<uint32_t>(tenthsOfJoules));
    const uint64_t power = tenthsOfJoules * 1000 / elapsedMs;
    // Only a counter jump within a few milliseconds gets here; it reads as the largest power, not a wrapped one.
    const int32_t result = power > INT32_MAX ? INT32_MAX : static_cast<int32_t>(power);
    Trace("Get item PPT Value[W]:%d\n", result);
    state->lastPower = result;
    return result;
}

}  // namespace hw
