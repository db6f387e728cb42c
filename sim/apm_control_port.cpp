// The APM control port (0xB2): each byte written raises a software SMI.
// Port 0xB3 is the APM status byte, a scratch register the firmware may use.
#include <time.h>

#include <cstdint>

#include "sim/board.h"
#include "sim/cost_model.h"
#include "sim/firmware_layout.h"
#include "sim/smi_log.h"

namespace sim {
namespace {

uint64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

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
        const KesmoRegisterImage image = registers ? *registers : KesmoRegisterImage{};
        if (log_.size() == kLogCapacity) log_.pop_front();
        log_.push_back(SmiRecord{lastCommand_, image});
        if (!board_->TimingSmiService()) {
            board_->Smi().Dispatch(lastCommand_, image);
            return;
        }
        const uint64_t start = ThreadCpuNs();
        board_->Smi().Dispatch(lastCommand_, image);
        board_->AddSmiServiceCpuNs(ThreadCpuNs() - start);
    }

    // Every SMI raised, with the register image the driver loaded (oldest dropped beyond the capacity).
    static constexpr size_t kLogCapacity = 1u << 16;
    std::deque<SmiRecord> log_;

private:
    Board* board_ = nullptr;
    uint8_t lastCommand_ = 0;
    uint8_t status_ = 0;
};

}  // namespace

const std::deque<SmiRecord>* SmiLog() {
    auto* port = Board::Instance().Find<ApmControlPort>();
    return port ? &port->log_ : nullptr;
}
void ClearSmiLog() {
    if (auto* port = Board::Instance().Find<ApmControlPort>()) port->log_.clear();
}

}  // namespace sim

using sim::ApmControlPort;
SIM_DEVICE(ApmControlPort, 1);
