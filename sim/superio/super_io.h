// The Super I/O chip: configuration space on 0x2E/0x2F behind its key
// sequence (0x87 twice enters, 0xAA leaves), logical devices with their
// byte registers, the general-purpose pins of its ten GPIO ports, and the
// banked hardware-monitor registers on 0x295/0x296.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "sim/core/board.h"
#include "sim/superio/watchdog.h"

namespace sim {

class SuperIo : public Device, public PortDevice {
public:
    static constexpr uint16_t kIndexPort = 0x2E, kDataPort = 0x2F;
    static constexpr uint16_t kHwmIndexPort = 0x295, kHwmDataPort = 0x296;
    static constexpr uint8_t kBankSelect = 0x4E;
    static constexpr unsigned kLogicalDevices = 0x20;
    static constexpr unsigned kPorts = 10;

    const char* Name() const override { return "super-io"; }
    void Attach(Board& board) override;
    // Its configuration space with every logical device, the monitor banks and the watchdog (not the
    // levels the board drives on its pins).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;
    uint32_t In(uint16_t port, unsigned size) override;
    void Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage* registers) override;

    bool InConfigMode() const { return configMode_; }
    // Registers as the chip holds them (0x00-0x2F are global, 0x30-0xFF per device); no side effects.
    uint8_t ConfigRegister(uint8_t ldn, uint8_t reg) const;
    void SetConfigRegister(uint8_t ldn, uint8_t reg, uint8_t value);
    uint8_t MonitorRegister(uint8_t bank, uint8_t reg) const;
    void SetMonitorRegister(uint8_t bank, uint8_t reg, uint8_t value);

    // Pins by number: port (tens digit, 0-9) and bit (units digit, 0-7).
    static bool ValidPin(unsigned pin) { return pin < kPorts * 10 && pin % 10 < 8; }
    void DrivePin(unsigned pin, bool high) {
        external_[pin / 10] = SetBit(external_[pin / 10], pin % 10, high);
        if (configWriteListener_) configWriteListener_();
    }
    bool PinLevel(unsigned pin) const;      // the level on the line
    bool DrivesPin(unsigned pin) const;     // the chip drives it (an enabled output)
    // Called after every write the chip takes in configuration mode (the
    // board's logic behind the pins follows them).
    SioWatchdog& Watchdog() { return watchdog_; }
    void SetConfigWriteListener(std::function<void()> listener) { configWriteListener_ = std::move(listener); }

private:
    struct GpioPort {
        uint8_t ldn, enableMask, directionRegister, dataRegister;
    };
    static const std::array<GpioPort, kPorts> kGpioPorts;

    static uint8_t SetBit(uint8_t v, unsigned bit, bool on) {
        return static_cast<uint8_t>(on ? v | 1u << bit : v & ~(1u << bit));
    }
    uint8_t& Register(uint8_t ldn, uint8_t reg);
    uint8_t ReadDeviceRegister(uint8_t reg);
    void ConfigIndexWrite(uint8_t value);
    void ConfigWritten(uint8_t ldn, uint8_t reg);
    uint32_t MonitorIn(uint16_t port) const;
    void MonitorOut(uint16_t port, uint8_t value);

    // Configuration space.
    bool configMode_ = false;
    bool firstKeySeen_ = false;
    uint8_t index_ = 0;
    uint8_t ldn_ = 0;
    std::array<uint8_t, 0x30> global_{};
    std::array<std::array<uint8_t, 0xD0>, kLogicalDevices> device_{};
    uint8_t floating_ = 0xFF;  // what an access outside the chip's registers reads
    // Levels the board drives on the pins (pulled up where nothing drives them).
    std::array<uint8_t, kPorts> external_{};
    std::function<void()> configWriteListener_;
    SioWatchdog watchdog_;

    // Hardware monitor.
    uint8_t monitorIndex_ = 0;
    uint8_t bankSelect_ = 0x80;
    std::array<std::array<uint8_t, 256>, 16> banks_{};
};

}  // namespace sim
