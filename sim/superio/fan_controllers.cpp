#include "sim/superio/fan_controllers.h"

#include <algorithm>

#include "sim/core/state_fields.h"
#include "sim/superio/monitor_window.h"
#include "sim/chipset/pch_gpio_pads.h"
#include "sim/superio/super_io.h"

namespace sim {
namespace {

constexpr uint8_t kSource1 = 0x00, kSource2 = 0x1D, kSource3 = 0x1E, kMultiSource = 0x1F;
constexpr uint8_t kSoftwareBank = 0x0C;
constexpr uint8_t kUpdateLdn = 0x07, kUpdateRegister = 0x28, kUpdateBit = 0x10;
constexpr uint8_t kLowSpeedLdn = 0x0D, kLowSpeedRegister = 0xE1;
constexpr unsigned kNoPin = 0xFF;

struct CurvePoint {
    int celsius;
    unsigned duty;
};

// The headers as the board wires them. The curve is the one the BIOS loads
// by default; a controller with no usable source runs at full duty.
struct Header {
    uint8_t bank;
    uint8_t softwareRegister;  // in bank 0x0C
    uint8_t lowSpeedBit;       // 0: none
    unsigned modePin1, modePin2;
    uint64_t sensePad;  // physical address of the sense pad's configuration word
    uint8_t powerOnSource;
    std::array<CurvePoint, 4> curve;
};
constexpr std::array<CurvePoint, 4> kFanCurve = {{{20, 60}, {45, 70}, {60, 85}, {70, 100}}};
constexpr std::array<CurvePoint, 4> kPumpCurve = {{{20, 80}, {50, 85}, {60, 90}, {70, 100}}};
constexpr uint8_t kCpuSensor = 0x1C, kPackageSensor = 0x10, kBoardSensor = 0x01, kVrmSensor = 0x03;

constexpr std::array<Header, FanControllers::kHeaders> kHeaderWiring = {{
    {0x02, 0x31, 0x02, 71, 3, 0xE06D0800, kCpuSensor, kFanCurve},       // CPU fan
    {0x01, 0x2F, 0x01, 50, 52, 0xE06B0960, kBoardSensor, kFanCurve},    // chassis 1
    {0x08, 0x35, 0x08, 26, 27, 0xE06D0A10, kBoardSensor, kFanCurve},    // chassis 2
    {0x09, 0x37, 0x10, 44, 45, 0xE06B0920, kBoardSensor, kFanCurve},    // chassis 3
    {0x0B, 0x3C, 0x40, 35, 36, 0xE06E0910, kBoardSensor, kFanCurve},    // chassis 4
    {0x0A, 0x39, 0x00, 34, kNoPin, 0xE06D0850, kCpuSensor, kPumpCurve}, // pump
}};

// Tachometer inputs: the header whose controller drives the fan, and the fan fitted on the default board.
struct Tach {
    unsigned header;
    uint32_t maxRpm;
    uint32_t pulses;
};
constexpr std::array<Tach, FanControllers::kTachs> kTachWiring = {{
    {0, 2000, 2}, {0, 0, 2}, {1, 1500, 2}, {2, 1500, 2}, {3, 1500, 2}, {5, 3000, 2}, {4, 1500, 2},
}};
constexpr unsigned kChassis1Tach = 2, kChassis2Tach = 3;

uint8_t SoftwareCode(uint8_t bank) { return bank == 0x0B ? 0x1F : 0x0B; }

}  // namespace

void FanControllers::Attach(Board& board) {
    for (unsigned t = 0; t < kTachs; ++t) fans_[t] = {kTachWiring[t].maxRpm, kTachWiring[t].pulses};
    if (!board.Profile().chassisFansPresent) {
        fans_[kChassis1Tach].maxRpm = 0;
        fans_[kChassis2Tach].maxRpm = 0;
    }
    // What the BIOS leaves: smart control on (bit 7), one source each, updates enabled.
    for (const Header& h : kHeaderWiring) {
        chip_.SetMonitorRegister(h.bank, kSource1, static_cast<uint8_t>(0x80 | h.powerOnSource));
        chip_.SetMonitorRegister(h.bank, kSource2, 0x1F);
        chip_.SetMonitorRegister(h.bank, kSource3, 0x1F);
        chip_.SetMonitorRegister(kSoftwareBank, h.softwareRegister, 40);
    }
    chip_.SetConfigRegister(kUpdateLdn, kUpdateRegister, kUpdateBit);
    chip_.SetConfigWriteListener([this] { UpdateSensePads(); });
    UpdateSensePads();
}

unsigned FanControllers::TachHeader(unsigned tach) const { return kTachWiring[tach % kTachs].header; }

int FanControllers::SourceTemperature(unsigned header, uint8_t code) {
    const Header& h = kHeaderWiring[header];
    if (code == SoftwareCode(h.bank)) return static_cast<int8_t>(chip_.MonitorRegister(kSoftwareBank, h.softwareRegister));
    switch (code) {
        case kCpuSensor: return window_.Temperature(MonitorWindow::kCpu);
        case kPackageSensor: return window_.Temperature(MonitorWindow::kCpuPackage);
        case kBoardSensor: return window_.Temperature(MonitorWindow::kMotherboard);
        case kVrmSensor: return window_.Temperature(MonitorWindow::kVrm);
        default: return MonitorWindow::kNoReading;
    }
}

unsigned FanControllers::CurveDuty(unsigned header, int celsius) const {
    const auto& curve = kHeaderWiring[header].curve;
    if (celsius == MonitorWindow::kNoReading || celsius >= curve.back().celsius) return 100;
    if (celsius <= curve.front().celsius) return curve.front().duty;
    for (size_t i = 1; i < curve.size(); ++i) {
        if (celsius > curve[i].celsius) continue;
        const CurvePoint a = curve[i - 1], b = curve[i];
        return a.duty + (b.duty - a.duty) * static_cast<unsigned>(celsius - a.celsius) /
                            static_cast<unsigned>(b.celsius - a.celsius);
    }
    return 100;
}

void FanControllers::Recompute() {
    if ((chip_.ConfigRegister(kUpdateLdn, kUpdateRegister) & kUpdateBit) == 0) return;
    for (unsigned i = 0; i < kHeaderWiring.size(); ++i) {
        const Header& h = kHeaderWiring[i];
        const bool several = (chip_.MonitorRegister(h.bank, kMultiSource) & 1) != 0;
        int hottest = MonitorWindow::kNoReading;
        for (uint8_t reg : {kSource1, kSource2, kSource3}) {
            const int t = SourceTemperature(i, chip_.MonitorRegister(h.bank, reg) & 0x1F);
            if (t != MonitorWindow::kNoReading) hottest = std::max(hottest, t);
            if (!several) break;
        }
        unsigned duty = CurveDuty(i, hottest);
        if (h.lowSpeedBit != 0 && (chip_.ConfigRegister(kLowSpeedLdn, kLowSpeedRegister) & h.lowSpeedBit) != 0)
            duty /= 2;
        duty_[i] = duty;
    }
}

unsigned FanControllers::Duty(unsigned header) {
    Recompute();
    return duty_[header % kHeaderWiring.size()];
}

// PWM when both mode pins are high (an input is pulled up); DC when the board pulls either low.
void FanControllers::UpdateSensePads() {
    for (const Header& h : kHeaderWiring) {
        const bool pwm = chip_.PinLevel(h.modePin1) && (h.modePin2 == kNoPin || chip_.PinLevel(h.modePin2));
        pads_.Drive(h.sensePad, pwm);
    }
}

int FanControllers::DriveMode(unsigned header) {
    bool high = false;
    if (!pads_.LineLevel(kHeaderWiring[header % kHeaderWiring.size()].sensePad, high)) return -1;
    return high ? 1 : 0;
}

void FanControllers::SetFan(unsigned tach, uint32_t maxRpm, uint32_t pulsesPerRevolution) {
    if (tach < kTachs) fans_[tach] = {maxRpm, pulsesPerRevolution};
}

uint32_t FanControllers::FanRpm(unsigned tach) {
    if (tach >= kTachs) return 0;
    return fans_[tach].maxRpm * Duty(kTachWiring[tach].header) / 100;
}

uint32_t FanControllers::TachPulses(unsigned tach) {
    return tach < kTachs ? FanRpm(tach) * fans_[tach].pulsesPerRevolution : 0;
}

// While the chip updates its controllers the duty follows the temperatures and is no state of its
// own; with updates off each controller holds the duty it had.
void FanControllers::LiveState(StateFields& fields) {
    const bool following = (chip_.ConfigRegister(kUpdateLdn, kUpdateRegister) & kUpdateBit) != 0;
    for (unsigned& duty : duty_) {
        unsigned held = following ? 0 : duty;
        fields.Below(held, 101);  // no controller drives above full duty
        if (fields.Loading()) duty = held;
    }
}

}  // namespace sim
