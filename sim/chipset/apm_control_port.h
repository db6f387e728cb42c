// The APM control port (0xB2): each byte written raises a software SMI.
// Port 0xB3 is the APM status byte, a scratch register the firmware may use.
#pragma once
#include <cstdint>
#include <deque>

#include "sim/core/board.h"
#include "sim/firmware/firmware_layout.h"
#include "sim/firmware/smi_log.h"

namespace sim {

class ApmControlPort : public Device, public PortDevice {
public:
    const char* Name() const override { return "apm-control"; }
    void Attach(Board& board) override {
        board_ = &board;
        board.Ports().Attach(layout::kSmiCommandPort, layout::kSmiCommandPort + 1, this);
    }
    uint32_t In(uint16_t port, unsigned) override { return port == layout::kSmiCommandPort ? lastCommand_ : status_; }
    void Out(uint16_t port, uint32_t value, unsigned, const KesmoRegisterImage* registers) override;

    // Every SMI raised, with the register image the driver loaded (oldest dropped beyond the capacity).
    static constexpr size_t kLogCapacity = 1u << 16;
    std::deque<SmiRecord> log_;

private:
    Board* board_ = nullptr;
    uint8_t lastCommand_ = 0;
    uint8_t status_ = 0;
};

}  // namespace sim
