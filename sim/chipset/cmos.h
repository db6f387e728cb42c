// The RTC's CMOS RAM behind index port 0x70 and data port 0x71 (128 bytes;
// bit 7 of the index is the NMI mask).
#pragma once
#include <cstdint>
#include "sim/core/board.h"
#include "sim/flash/flash_chip.h"

namespace sim {
uint8_t CmosByte(uint8_t index);
void SetCmosByte(uint8_t index, uint8_t value);

class Cmos : public Device, public PortDevice {
public:
    explicit Cmos(FlashChip& flash) : flash_(flash) {}
    const char* Name() const override { return "cmos"; }
    void Attach(Board& board) override { board.Ports().Attach(0x70, 0x71, this); }
    bool KeepsState() const override { return true; }
    std::vector<uint8_t> SaveState() const override { return std::vector<uint8_t>(ram_, ram_ + sizeof ram_); }
    std::span<const uint8_t> StateInPlace() const override { return ram_; }
    bool AcceptsState(std::span<const uint8_t> d) const override { return d.size() == sizeof ram_; }
    void LoadState(std::span<const uint8_t> d) override { std::copy(d.begin(), d.end(), ram_); }
    uint32_t In(uint16_t port, unsigned) override { return port == 0x70 ? index_ : ram_[index_ & 0x7F]; }
    void Out(uint16_t port, uint32_t value, unsigned, const KesmoRegisterImage*) override {
        // Without power (a cut during a flash request) nothing changes any more.
        if (flash_.PoweredOff()) return;
        if (port == 0x70) index_ = static_cast<uint8_t>(value);
        else ram_[index_ & 0x7F] = static_cast<uint8_t>(value);
    }
    uint8_t ram_[128] = {};

private:
    FlashChip& flash_;
    uint8_t index_ = 0;
};

}  // namespace sim
