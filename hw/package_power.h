// The processor package's running-average power limit registers: power and
// energy units, the thermal design power, the two package limits PL1 and PL2,
// the package energy counter, and the optimized limit of the processor
// configurations this board knows.
#pragma once
#include <cstdint>

namespace hw {

inline constexpr uint32_t MSR_RAPL_POWER_UNIT = 0x606;    // 3:0 power unit, 12:8 energy status unit
inline constexpr uint32_t MSR_PKG_POWER_LIMIT = 0x610;    // 14:0 PL1, 15 enable; 46:32 PL2, 47 enable
inline constexpr uint32_t MSR_PKG_ENERGY_STATUS = 0x611;  // 31:0 energy counter, wrapping
inline constexpr uint32_t MSR_PKG_POWER_INFO = 0x614;     // 14:0 thermal design power, 30:16 minimum, 46:32 maximum
inline constexpr uint32_t MSR_FLEX_RATIO = 0x194;         // 19:17 overclocking bins, 7 fully unlocked

// Bits high..low of a register image.
constexpr uint32_t MsrBits(uint64_t value, unsigned high, unsigned low) {
    return static_cast<uint32_t>((value >> low) & ((uint64_t{1} << (high - low + 1)) - 1));
}

// Counts per watt of a power unit field: 2^PU for PU 1..7, else 0 (kept in 8 bits).
constexpr uint32_t PowerFactor(uint32_t powerUnit) {
    return (2u << ((powerUnit - 1) & 31)) & 0xFF;
}
// Counts per joule of an energy status unit field: 2^ESU for ESU 1..15, else 0 (kept in 16 bits).
constexpr uint32_t EnergyFactor(uint32_t energyUnit) {
    return (2u << ((energyUnit - 1) & 31)) & 0xFFFF;
}
static_assert(PowerFactor(0) == 0 && PowerFactor(1) == 2 && PowerFactor(3) == 8 && PowerFactor(7) == 128 &&
              PowerFactor(8) == 0 && PowerFactor(15) == 0);
static_assert(EnergyFactor(0) == 0 && EnergyFactor(14) == 16384 && EnergyFactor(15) == 32768 &&
              EnergyFactor(16) == 0 && EnergyFactor(31) == 0);

// Thermal design power in watts; 0 when the power unit gives no factor.
int16_t ReadPackageTdp();
// PL1 and PL2 in watts; both 0 when the power unit gives no factor.
void ReadPackagePowerLimits(int32_t* pl1, int32_t* pl2);
// Programs and enables both limits, clamped to the processor's minimum and
// maximum; does nothing when the power unit gives no factor. False, and
// nothing written, when the BIOS locked the limit register: the processor
// would refuse the write.
bool WritePackagePowerLimits(const uint32_t* pl1, const uint32_t* pl2);

// The optimized package limit for generation 1 or 2 processors of a known
// configuration; *out is left as it is when none matches.
void GetCtdpOptimizeValue(uint32_t generation, uint8_t refresh, uint32_t performanceCores, uint32_t efficientCores,
                          uint32_t tdp, int32_t* out);

// The state of a package power measurement, kept by the caller between samples.
struct PackagePowerSample {
    uint64_t PrevData = 0;   // energy counter at the last sample; 0 = none yet
    uint32_t PrevCount = 0;  // tick count (ms) at the last sample; 0 = none yet
    int32_t lastPower = 0;   // tenths of a watt
};

// Package power in tenths of a watt over the time since the last sample;
// the first sample of a state measures over one second and sleeps that long.
int32_t SamplePackagePower(PackagePowerSample* state);

}  // namespace hw
