// The board's monitor window: 256 byte registers at I/O ports 0xA00-0xAFF
// that the embedded controller keeps filled from the board's sensors.
// Temperatures are signed whole degrees Celsius; a fan's tachometer count
// (pulses per minute over the divisor set for its input) is a 16-bit value,
// high byte first: reading the high byte latches the low byte until it is
// read; a voltage is the pin's level behind the rail's divider in 8 mV
// steps (16 mV on some pins). A pin senses the rail as the device driving it
// delivers it at that moment; a rail no device answers for (the power
// supply's, or one whose regulator is not on the board) sits at its nominal
// level.
#pragma once
#include <array>
#include <cstdint>

#include "sim/core/board.h"
#include "sim/core/rail_source.h"

namespace sim {

class FanControllers;

class MonitorWindow : public Device, public PortDevice {
public:
    static constexpr uint16_t kFirstPort = 0xA00, kLastPort = 0xAFF;
    static constexpr int kNoReading = -1000;
    enum Sensor : unsigned { kCpu, kCpuPackage, kMotherboard, kVrm, kSensors };
    enum Rail : unsigned { kVcore, k12V, k5V, k3V3, kMemoryController, kSystemAgent, kRails };
    using RailTaps = std::array<RailTap, kRails>;

    // The sources are the devices built before the window; it asks them only once the board runs.
    MonitorWindow(FanControllers& fans, const RailTaps& rails) : fans_(fans), rails_(rails) {}
    const char* Name() const override { return "monitor-window"; }
    void Attach(Board& board) override;
    uint32_t In(uint16_t port, unsigned size) override;
    void Out(uint16_t, uint32_t, unsigned, const KesmoRegisterImage*) override {}  // read only

    int Temperature(unsigned sensor) const { return sensor < kSensors ? temperature_[sensor] : kNoReading; }
    bool SetTemperature(unsigned sensor, int celsius);
    // The rail before its divider: a level set for it, else what its source delivers now.
    uint32_t RailMillivolts(unsigned rail) const;
    // Holds the rail at a level whatever its source does, until the board is next built.
    bool SetRail(unsigned rail, uint32_t millivolts);
    bool SetDivisor(unsigned tach, uint32_t divisor);
    // The register as the window shows it now; no latching.
    uint8_t Peek(uint8_t reg);

private:
    uint8_t Register(uint8_t reg, bool latch);
    uint16_t TachCount(unsigned tach);

    FanControllers& fans_;
    std::array<int, kSensors> temperature_{};
    RailTaps rails_;
    std::array<bool, kRails> railHeld_{};
    std::array<uint32_t, kRails> heldMv_{};
    std::array<uint32_t, 7> divisor_{};
    int latchedTach_ = -1;
    uint8_t latchedLow_ = 0;
};

}  // namespace sim
