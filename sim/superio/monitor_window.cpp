/*
 * Computes each register byte at the moment it is read, from temperatures held here, pulse counts
 * from the fan controllers and rail levels from their sources. In and Peek share Register and
 * differ only in its latch flag, so a Peek between a program's two tachometer reads leaves the
 * latched byte in place. Attach has to run before a count is taken, because it gives the divisors
 * their first nonzero value.
 */
#include "sim/superio/monitor_window.h"

#include <algorithm>

#include "sim/superio/fan_controllers.h"

namespace sim {
namespace {

constexpr std::array<uint8_t, MonitorWindow::kSensors> kTemperatureRegisters = {0x71, 0x52, 0x10, 0x12};
constexpr std::array<uint8_t, FanControllers::kTachs> kTachRegisters = {0x3C, 0x3E, 0x3A, 0x40, 0x42, 0x44, 0x46};

// Rails: the pin, its step, and the divider R1 (top) / R2 (bottom) in front of it.
struct RailWiring {
    uint8_t reg;
    uint32_t stepMv;
    uint32_t r1, r2;
};
// An R1 of 0 means no divider. At its nominal 12096 mV the second rail puts 12096 * 1000 / 12000 =
// 1008 mV on the pin, which reads 126 in 8 mV steps.
constexpr std::array<RailWiring, MonitorWindow::kRails> kRailWiring = {{
    {0x00, 8, 100, 909}, {0x04, 8, 11000, 1000}, {0x01, 8, 12000, 3000},
    {0x03, 16, 0, 1},    {0x0A, 16, 0, 1},       {0x0D, 8, 1, 1},
}};

constexpr std::array<int, MonitorWindow::kSensors> kIdleTemperatures = {42, 44, 34, 48};
// What a rail reads without a source answering: the power supply's levels, and the regulated rails'
// power-on levels.
constexpr std::array<uint32_t, MonitorWindow::kRails> kNominalRails = {1200, 12096, 5040, 3328, 1116, 1050};

}  // namespace

void MonitorWindow::Attach(Board& board) {
    temperature_ = kIdleTemperatures;
    railHeld_.fill(false);
    divisor_.fill(2);
    board.Ports().Attach(kFirstPort, kLastPort, this);
}

bool MonitorWindow::SetTemperature(unsigned sensor, int celsius) {
    if (sensor >= kSensors) return false;
    // The register is one signed byte, so a value outside its range would wrap and change sign; -5
    // reads as 0xFB.
    temperature_[sensor] = std::clamp(celsius, -128, 127);
    return true;
}

uint32_t MonitorWindow::RailMillivolts(unsigned rail) const {
    if (rail >= kRails) return 0;
    if (railHeld_[rail]) return heldMv_[rail];
    int32_t mv = 0;
    const RailTap& tap = rails_[rail];
    if (tap.source == nullptr || !tap.source->RailMillivolts(tap.output, mv)) return kNominalRails[rail];
    return mv < 0 ? 0 : static_cast<uint32_t>(mv);
}

bool MonitorWindow::SetRail(unsigned rail, uint32_t millivolts) {
    if (rail >= kRails) return false;
    railHeld_[rail] = true;
    heldMv_[rail] = millivolts;
    return true;
}

bool MonitorWindow::SetDivisor(unsigned tach, uint32_t divisor) {
    if (tach >= divisor_.size() || divisor == 0) return false;
    divisor_[tach] = divisor;
    return true;
}

uint16_t MonitorWindow::TachCount(unsigned tach) {
    // The cap comes before the narrowing, so a huge count reads 0xFFFF instead of wrapping to a
    // small one.
    return static_cast<uint16_t>(std::min<uint32_t>(fans_.TachPulses(tach) / divisor_[tach], 0xFFFF));
}

uint8_t MonitorWindow::Register(uint8_t reg, bool latch) {
    for (unsigned s = 0; s < kSensors; ++s)
        if (kTemperatureRegisters[s] == reg) return static_cast<uint8_t>(static_cast<int8_t>(temperature_[s]));
    for (unsigned t = 0; t < kTachRegisters.size(); ++t) {
        if (kTachRegisters[t] == reg) {
            const uint16_t count = TachCount(t);
            if (latch) {
                latchedTach_ = static_cast<int>(t);
                latchedLow_ = static_cast<uint8_t>(count);
            }
            return static_cast<uint8_t>(count >> 8);
        }
        if (kTachRegisters[t] + 1 == reg) {
            // One latch serves all the tachometers: the one whose high byte was read last gets the
            // held byte, once, and the others read live. If a count falls from 0x0600 to 0x05FF
            // between the two reads, the pair still gives 0x0600 rather than 0x06FF.
            if (latch && latchedTach_ == static_cast<int>(t)) {
                latchedTach_ = -1;
                return latchedLow_;
            }
            return static_cast<uint8_t>(TachCount(t));
        }
    }
    for (unsigned r = 0; r < kRails; ++r) {
        const RailWiring& w = kRailWiring[r];
        if (w.reg != reg) continue;
        // Needs 64 bits, because a held level may be any 32-bit value and is multiplied by R2.
        const uint64_t railMv = RailMillivolts(r);
        const uint64_t pinMv = w.r1 == 0 ? railMv : railMv * w.r2 / (w.r1 + w.r2);
        // Rounds to the nearest step and stops at 255: 1116 mV in 16 mV steps is 1124 / 16 = 70.
        return static_cast<uint8_t>(std::min<uint64_t>((pinMv + w.stepMv / 2) / w.stepMv, 0xFF));
    }
    return 0;
}

uint8_t MonitorWindow::Peek(uint8_t reg) { return Register(reg, false); }

uint32_t MonitorWindow::In(uint16_t port, unsigned) { return Register(static_cast<uint8_t>(port - kFirstPort), true); }

}  // namespace sim
