// The board's six fan headers and the Super I/O's fan controllers behind
// them. A controller lives in a monitor bank: registers 0x00, 0x1D and 0x1E
// name its temperature sources (bits 4..0; bits 7..5 are its own settings),
// bit 0 of register 0x1F makes it follow the hottest of the three instead
// of the first alone. Software can feed a temperature through bank 0x0C.
// The controllers take new settings only while bit 4 of LDN 0x07 register
// 0x28 is set; while it is clear they hold their duty. A header's low-speed
// bit (LDN 0x0D register 0xE1) halves its duty. Each header's drive-mode
// pins (Super I/O) are wired through the board's mode logic to a chipset
// sense pad that reads high for PWM and low for DC.
#pragma once
#include <array>
#include <cstdint>

#include "sim/core/board.h"

namespace sim {

class SuperIo;
class PchGpioPads;
class MonitorWindow;

class FanControllers : public Device {
public:
    static constexpr unsigned kHeaders = 6;
    static constexpr unsigned kTachs = 7;  // the CPU header has a second tachometer input (OPT)

    // The monitor window is built after the controllers; they only read it once the board runs.
    FanControllers(SuperIo& chip, PchGpioPads& pads, MonitorWindow& window) : chip_(chip), pads_(pads), window_(window) {}
    const char* Name() const override { return "fan-controllers"; }
    void Attach(Board& board) override;
    // The duty each controller drives (held while the chip's updates are off); not the fans fitted.
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

    // Duty in percent the header's controller drives now.
    unsigned Duty(unsigned header);
    // 1 PWM, 0 DC: the level of the header's sense pad line.
    int DriveMode(unsigned header);
    // A fan on a tachometer input: full speed at 100 % duty and the pulses it gives per turn (0 rpm: no fan).
    void SetFan(unsigned tach, uint32_t maxRpm, uint32_t pulsesPerRevolution);
    uint32_t FanRpm(unsigned tach);      // what the fan turns at
    uint32_t TachPulses(unsigned tach);  // pulses per minute on its input
    unsigned TachHeader(unsigned tach) const;

private:
    struct Fan {
        uint32_t maxRpm;
        uint32_t pulsesPerRevolution;
    };
    int SourceTemperature(unsigned header, uint8_t code);
    unsigned CurveDuty(unsigned header, int celsius) const;
    void Recompute();
    void UpdateSensePads();

    SuperIo& chip_;
    PchGpioPads& pads_;
    MonitorWindow& window_;
    std::array<unsigned, kHeaders> duty_{};
    std::array<Fan, kTachs> fans_{};
};

}  // namespace sim
