// The APM control port (0xB2): each byte written raises a software SMI.
// Port 0xB3 is the APM status byte, a scratch register the firmware may use.
#include "sim/board.h"
#include "sim/cost_model.h"
#include "sim/firmware_layout.h"

namespace sim {
namespace {

class ApmControlPort : public Device, public PortDevice {
public:
    const char* Name() const override { return "apm-control"; }
    void Attach(Board& board) override {
        board_ = &board;
        board.Ports().Attach(layout::kSmiCommandPort, layout::kSmiCommandPort + 1, this);
    }
    uint32_t In(uint16_t port, unsigned) override { return port == layout::kSmiCommandPort ? lastCommand_ : status_; }
    void Out(uint16_t port, uint32_t value, unsigned, const KesmoRegisterImage* registers) override {
        if (port != layout::kSmiCommandPort) {
            status_ = static_cast<uint8_t>(value);
            return;
        }
        lastCommand_ = static_cast<uint8_t>(value);
        board_->Count().Add(Counter::Smi);
        board_->Advance(cost::kSmiUs);
        board_->Smi().Dispatch(lastCommand_, registers ? *registers : KesmoRegisterImage{});
    }

private:
    Board* board_ = nullptr;
    uint8_t lastCommand_ = 0;
    uint8_t status_ = 0;
};

}  // namespace
}  // namespace sim

using sim::ApmControlPort;
SIM_DEVICE(ApmControlPort, 1);
