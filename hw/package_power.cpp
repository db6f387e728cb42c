// Thermal design power and the two package power limits.
#include "hw/package_power.h"

#include "hw/msr.h"
#include "platform/trace.h"

namespace hw {
namespace {

uint32_t PowerUnitField(uint64_t unitRegister) { return MsrBits(unitRegister, 3, 0); }

constexpr uint64_t kPl1Bits = 0xFFFFull;        // 14:0 limit, 15 enable
constexpr uint64_t kPl2Bits = 0xFFFFull << 32;  // 46:32 limit, 47 enable
constexpr uint64_t kPl1Enable = 1ull << 15;
constexpr uint64_t kPl2Enable = 1ull << 47;
constexpr uint64_t kLimitLock = 1ull << 63;      // set by the BIOS: the register is read-only until reset
constexpr uint64_t kLargestLimitField = 0xFFFF;  // what the limit arithmetic holds

// The request in power counts. Multiplied in 64 bits and saturated, so a
// request too large for the arithmetic still lands above the cap and is
// clamped to it instead of wrapping to a small limit.
uint32_t RequestInCounts(uint32_t factor, uint32_t watts) {
    const uint64_t counts = uint64_t{factor} * watts;
    return static_cast<uint32_t>(counts > kLargestLimitField ? kLargestLimitField : counts);
}

}  // namespace

int16_t ReadPackageTdp() {
    const uint64_t info = ReadMsr(MSR_PKG_POWER_INFO);
    const uint32_t powerUnit = PowerUnitField(ReadMsr(MSR_RAPL_POWER_UNIT));
    // A unit field of 0 counts whole watts; one of 8 or more has no factor, and nothing is divided by it.
    const uint32_t divisor = powerUnit == 0 ? 1 : PowerFactor(powerUnit);
    if (divisor == 0) return 0;
    return static_cast<int16_t>(MsrBits(info, 14, 0) / divisor);
}

void ReadPackagePowerLimits(int32_t* pl1, int32_t* pl2) {
    const uint32_t powerUnit = PowerUnitField(ReadMsr(MSR_RAPL_POWER_UNIT));
    Trace("PowerUnit1:%d\n", powerUnit);
    const uint32_t factor = PowerFactor(powerUnit);
    Trace("PowerUnit2:%d\n", factor);
    if (factor == 0) {
        *pl1 = 0;
        *pl2 = 0;
        return;
    }
    const uint64_t limits = ReadMsr(MSR_PKG_POWER_LIMIT);
    const uint32_t limit1 = MsrBits(limits, 14, 0);
    Trace("PowerLimitInteger1:%d\n", limit1);
    *pl1 = static_cast<int32_t>(limit1 / factor);
    Trace("PowerLimitInteger2:%d\n", *pl1);
    const uint32_t limit2 = MsrBits(limits, 46, 32);
    Trace("PowerLimitInteger3:%d\n", limit2);
    *pl2 = static_cast<int32_t>(limit2 / factor);
    Trace("PowerLimitInteger4:%d\n", *pl2);
}

bool WritePackagePowerLimits(const uint32_t* pl1, const uint32_t* pl2) {
    const uint64_t info = ReadMsr(MSR_PKG_POWER_INFO);
    const uint32_t powerUnit = PowerUnitField(ReadMsr(MSR_RAPL_POWER_UNIT));
    const uint32_t factor = PowerFactor(powerUnit);
    if (powerUnit == 0 || factor == 0) return true;  // no unit to express a limit in
    const uint32_t minimum = MsrBits(info, 30, 16);
    const uint32_t maximum = MsrBits(info, 46, 32);
    const uint32_t cap = maximum == 0 ? 0x7FFF : maximum;

    uint64_t limits = ReadMsr(MSR_PKG_POWER_LIMIT);
    if (limits & kLimitLock) return false;
    uint32_t limit1 = RequestInCounts(factor, *pl1);
    if (limit1 < minimum)
        limit1 = minimum;
    else if (limit1 > cap)
        limit1 = cap;
    uint32_t limit2 = RequestInCounts(factor, *pl2);
    if (limit2 > cap) limit2 = cap;
    if (limit2 < minimum) limit2 = minimum;

    limits &= ~(kPl1Bits | kPl2Bits);
    limits |= (uint64_t{limit1} & 0x7FFF) | kPl1Enable;
    limits |= (uint64_t{limit2} & 0x7FFF) << 32 | kPl2Enable;
    WriteMsr(MSR_PKG_POWER_LIMIT, limits);
    return true;
}

}  // namespace hw
