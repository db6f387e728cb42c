#include "sim/cpu/package_power_msrs.h"

#include "sim/core/board.h"

namespace sim {
namespace {

constexpr uint64_t kLimitEnable = 1u << 15;
constexpr uint64_t kLimitClamp = 1u << 16;
constexpr uint64_t kLimitLock = 1ull << 63;
// Defined bits of the power limit register: both limits with their enable,
// clamp and time window (14:0, 15, 16, 23:17 and again at 32), and the lock.
constexpr uint64_t kLimitDefinedBits = 0x00FFFFFFull | 0x00FFFFFFull << 32 | kLimitLock;
constexpr uint64_t kPl1TimeWindow = 0x6Eull << 17;  // 56 s
constexpr uint64_t kPl2TimeWindow = 0x21ull << 17;  // 2.44 ms
constexpr uint64_t kTimeUnit = 10;                  // 19:16 of the unit register: 1/1024 s

constexpr uint64_t kNanosPerSecond = 1000000000;
constexpr uint32_t kLargestModelledEnergyUnit = 20;

// Counts of a power unit field per watt (a field of 0 counts whole watts).
uint64_t CountsPerWatt(uint32_t powerUnit) { return uint64_t{1} << powerUnit; }

uint64_t LimitField(uint32_t watts, uint32_t powerUnit) {
    const uint64_t counts = watts * CountsPerWatt(powerUnit);
    return counts > 0x7FFF ? 0x7FFF : counts;
}

}  // namespace

void PackagePowerRegisters::Attach(Board& board) {
    board_ = &board;
    const BoardProfile& p = board.Profile();
    const uint32_t pu = p.raplPowerUnit & 0xF;
    units_ = kTimeUnit << 16 | uint64_t{p.raplEnergyUnit & 0x1Fu} << 8 | pu;
    info_ = LimitField(p.packageTdpW, pu) | LimitField(p.packageMinimumW, pu) << 16 |
            LimitField(p.packageMaximumW, pu) << 32;
    // What the BIOS programmed at boot: its restore limits, enabled and clamped.
    const uint32_t pl1 = p.cpuUnlocked ? 125 : 65;
    const uint32_t pl2 = p.cpuUnlocked ? 253 : 219;
    limits_ = LimitField(pl1, pu) | kLimitEnable | kLimitClamp | kPl1TimeWindow |
              (LimitField(pl2, pu) | kLimitEnable | kPl2TimeWindow) << 32 |
              (p.packageLimitsLocked ? kLimitLock : 0);
    milliwatts_ = p.packagePowerMw;
    counterStuck_ = p.energyCounterStuck;
    counter_ = counterStuck_ ? 0 : 0x00C0FFEE;  // counting since the processor came out of reset
    remainder_ = 0;
    integratedUs_ = board.NowUs();
    for (uint32_t index : {kPowerUnit, kPowerLimit, kEnergyStatus, kPowerInfo}) board.Msrs().Attach(index, this);
}

void PackagePowerRegisters::Integrate() {
    const uint64_t now = board_->NowUs();
    const uint64_t elapsedUs = now - integratedUs_;
    integratedUs_ = now;
    if (counterStuck_) return;
    uint32_t esu = static_cast<uint32_t>(units_ >> 8) & 0x1F;
    if (esu > kLargestModelledEnergyUnit) esu = kLargestModelledEnergyUnit;
    // mW x us = nJ; in counts x 1e-9 that is mW x us x 2^ESU. Whole seconds and the rest apart, so
    // no product overflows.
    const uint64_t perSecond = uint64_t{milliwatts_} * 1000000 << esu;
    const uint64_t seconds = elapsedUs / 1000000;
    uint64_t counts = seconds * (perSecond / kNanosPerSecond);
    remainder_ += seconds * (perSecond % kNanosPerSecond);
    remainder_ += (uint64_t{milliwatts_} * (elapsedUs % 1000000)) << esu;
    counts += remainder_ / kNanosPerSecond;
    remainder_ %= kNanosPerSecond;
    counter_ += static_cast<uint32_t>(counts);  // the counter wraps at 32 bits
}

uint64_t PackagePowerRegisters::Read(uint32_t index) {
    switch (index) {
        case kPowerUnit: return units_;
        case kPowerInfo: return info_;
        case kPowerLimit: return limits_;
        case kEnergyStatus: Integrate(); return counter_;
        default: return 0;
    }
}

void PackagePowerRegisters::Write(uint32_t index, uint64_t value) {
    // Units, power information and the energy counter are read-only: writes fault, as do writes to a
    // locked limit register and reserved bits.
    if (index != kPowerLimit || (limits_ & kLimitLock) || (value & ~kLimitDefinedBits)) {
        board_->Msrs().RefuseWrite();
        return;
    }
    limits_ = value;
}

void PackagePowerRegisters::SetPowerMilliwatts(uint32_t milliwatts) {
    Integrate();  // what was drawn so far counts at the old power
    milliwatts_ = milliwatts;
}

void PackagePowerRegisters::SetEnergyCounter(uint32_t counts) {
    Integrate();
    if (!counterStuck_) counter_ = counts;
    remainder_ = 0;
}

uint32_t PackagePowerRegisters::InForce(uint64_t field) const {
    if (!(field & kLimitEnable)) return 0;
    const uint64_t minimum = (info_ >> 16) & 0x7FFF;
    const uint64_t maximum = (info_ >> 32) & 0x7FFF;
    uint64_t counts = field & 0x7FFF;
    if (maximum != 0 && counts > maximum) counts = maximum;
    if (counts < minimum) counts = minimum;
    return static_cast<uint32_t>(counts * 1000 / CountsPerWatt(units_ & 0xF));
}

}  // namespace sim
