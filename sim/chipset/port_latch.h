// Write-only diagnostic ports that keep every byte written: the POST code
// port 0x80 and the BIOS's debug port 0xE0 are devices of this kind.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/core/board.h"

namespace sim {

class PortLatch : public Device, public PortDevice {
public:
    explicit PortLatch(uint16_t port) : port_(port) {}
    void Attach(Board& board) override { board.Ports().Attach(port_, port_, this); }
    uint32_t In(uint16_t, unsigned) override { return history_.empty() ? 0xFF : history_.back(); }
    void Out(uint16_t, uint32_t value, unsigned, const KesmoRegisterImage*) override {
        history_.push_back(static_cast<uint8_t>(value));
    }
    uint16_t Port() const { return port_; }
    std::vector<uint8_t>& History() { return history_; }

private:
    uint16_t port_;
    std::vector<uint8_t> history_;
};

}  // namespace sim
