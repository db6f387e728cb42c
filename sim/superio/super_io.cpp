// Configuration space and GPIO pins of the Super I/O chip.
#include "sim/superio/super_io.h"

namespace sim {
namespace {

constexpr uint8_t kEnterKey = 0x87;
constexpr uint8_t kExitKey = 0xAA;
constexpr uint8_t kLdnSelect = 0x07;
constexpr uint8_t kEnable = 0x30;
constexpr uint8_t kFirstDeviceRegister = 0x30;

}  // namespace

// The chip's GPIO ports: logical device, enable bit in its register 0x30,
// direction register (1 = input) and data register.
const std::array<SuperIo::GpioPort, SuperIo::kPorts> SuperIo::kGpioPorts = {{
    {0x08, 0x02, 0xE0, 0xE1},
    {0x08, 0x80, 0xF0, 0xF1},
    {0x09, 0x01, 0xE0, 0xE1},
    {0x09, 0x02, 0xE4, 0xE5},
    {0x09, 0x04, 0xF0, 0xF1},
    {0x09, 0x08, 0xF4, 0xF5},
    {0x07, 0x01, 0xF4, 0xF5},
    {0x07, 0x02, 0xE0, 0xE1},
    {0x07, 0x04, 0xE4, 0xE5},
    {0x07, 0x08, 0xE8, 0xE9},
}};

void SuperIo::Attach(Board& board) {
    watchdog_.Attach(board);
    board.Ports().Attach(kIndexPort, kDataPort, this);
    board.Ports().Attach(kHwmIndexPort, kHwmDataPort, this);
    for (const GpioPort& p : kGpioPorts) Register(p.ldn, p.directionRegister) = 0xFF;  // every pin an input
    external_.fill(0xFF);
}

// Hands out the storage itself and tells nobody of a change, so SetConfigRegister and Out follow
// their writes with ConfigWritten. Registers below 0x30 ignore the device number.
uint8_t& SuperIo::Register(uint8_t ldn, uint8_t reg) {
    if (reg < kFirstDeviceRegister) return global_[reg];
    if (ldn >= kLogicalDevices) {
        // Refilled each time, since an earlier lost write landed in this same byte.
        floating_ = 0xFF;
        return floating_;  // no such device: writes are lost, reads float
    }
    return device_[ldn][reg - kFirstDeviceRegister];
}

// Gives the stored byte; for a GPIO data register that can differ from what In reads, which is the
// level on the pins.
uint8_t SuperIo::ConfigRegister(uint8_t ldn, uint8_t reg) const {
    if (reg < kFirstDeviceRegister) return reg == kLdnSelect ? ldn_ : global_[reg];
    return ldn < kLogicalDevices ? device_[ldn][reg - kFirstDeviceRegister] : 0xFF;
}

void SuperIo::SetConfigRegister(uint8_t ldn, uint8_t reg, uint8_t value) {
    Register(ldn, reg) = value;
    ConfigWritten(ldn, reg);
}

// The pin must satisfy ValidPin, because its tens digit indexes the port table unchecked. Pin 83
// is port 8, bit 3: the chip drives it when device 0x07 has bit 0x04 set in register 0x30 and bit
// 3 clear in 0xE4.
bool SuperIo::DrivesPin(unsigned pin) const {
    const GpioPort& p = kGpioPorts[pin / 10];
    const bool enabled = (ConfigRegister(p.ldn, kEnable) & p.enableMask) != 0;
    const bool output = (ConfigRegister(p.ldn, p.directionRegister) >> (pin % 10) & 1) == 0;
    return enabled && output;
}

bool SuperIo::PinLevel(unsigned pin) const {
    const GpioPort& p = kGpioPorts[pin / 10];
    const uint8_t source = DrivesPin(pin) ? ConfigRegister(p.ldn, p.dataRegister) : external_[pin / 10];
    return (source >> (pin % 10) & 1) != 0;
}

// A data register reads the pins' levels: an input what the board drives,
// an output the level it drives itself.
uint8_t SuperIo::ReadDeviceRegister(uint8_t reg) {
    for (unsigned port = 0; port < kPorts; ++port) {
        // Both device and register have to match, since 0xE1 is a data register in devices 0x07,
        // 0x08 and 0x09 alike.
        if (kGpioPorts[port].ldn != ldn_ || kGpioPorts[port].dataRegister != reg) continue;
        uint8_t value = 0;
        for (unsigned bit = 0; bit < 8; ++bit) value = SetBit(value, bit, PinLevel(port * 10 + bit));
        return value;
    }
    if (ldn_ == SioWatchdog::kTimerDevice && reg == SioWatchdog::kCountRegister)
        return watchdog_.CountLeft(ConfigRegister(ldn_, reg));
    return ConfigRegister(ldn_, reg);
}

void SuperIo::ConfigIndexWrite(uint8_t value) {
    if (configMode_) {
        if (value == kExitKey) {
            configMode_ = false;
        } else {
            index_ = value;
        }
        return;
    }
    // The key must arrive as two consecutive writes.
    configMode_ = firstKeySeen_ && value == kEnterKey;
    // Another value in between drops the first key: 0x87, 0x12, 0x87 leaves the chip closed, and
    // one more 0x87 opens it. Entering clears the flag, so getting back in after 0xAA takes both
    // writes again.
    firstKeySeen_ = !configMode_ && value == kEnterKey;
}

// Must run after the register is stored, because the watchdog is handed its three registers as
// they now stand. The listener goes last, so it finds both the register and the timer up to date.
void SuperIo::ConfigWritten(uint8_t ldn, uint8_t reg) {
    watchdog_.ConfigWritten(ldn, reg, ConfigRegister(SioWatchdog::kModeDevice, SioWatchdog::kModeRegister),
                            ConfigRegister(SioWatchdog::kTimerDevice, SioWatchdog::kEnableRegister),
                            ConfigRegister(SioWatchdog::kTimerDevice, SioWatchdog::kCountRegister));
    if (configWriteListener_) configWriteListener_();
}

uint32_t SuperIo::In(uint16_t port, unsigned) {
    // The monitor pair is answered before the mode check, so it works without the key.
    if (port == kHwmIndexPort || port == kHwmDataPort) return MonitorIn(port);
    if (!configMode_) return 0xFF;
    if (port == kIndexPort) return index_;
    if (index_ == kLdnSelect) return ldn_;
    if (index_ < kFirstDeviceRegister) return global_[index_];
    return ldn_ < kLogicalDevices ? ReadDeviceRegister(index_) : 0xFF;
}

void SuperIo::Out(uint16_t port, uint32_t value, unsigned, const KesmoRegisterImage*) {
    const uint8_t v = static_cast<uint8_t>(value);
    if (port == kHwmIndexPort || port == kHwmDataPort) return MonitorOut(port, v);
    if (port == kIndexPort) return ConfigIndexWrite(v);
    if (!configMode_) return;  // the data port is dead outside configuration mode
    if (index_ == kLdnSelect) {
        // Selecting a device goes to ldn_ alone, so neither the watchdog nor the listener is told.
        // Numbers from 0x20 up are accepted but reach no device.
        ldn_ = v;
        return;
    }
    Register(ldn_, index_) = v;
    ConfigWritten(ldn_, index_);
}

}  // namespace sim
