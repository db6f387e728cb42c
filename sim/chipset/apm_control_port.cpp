// The APM control port (0xB2): each byte written raises a software SMI.
// Port 0xB3 is the APM status byte, a scratch register the firmware may use.
#include "sim/chipset/apm_control_port.h"

#include <time.h>

#include <cstdint>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/core/cost_model.h"
#include "sim/firmware/firmware_layout.h"
#include "sim/firmware/smi_log.h"

namespace sim {
namespace {

uint64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

const std::deque<SmiRecord>* SmiLog() {
    return &Board::Instance().Devices().apmControl.log_;
}
void ClearSmiLog() {
    Board::Instance().Devices().apmControl.log_.clear();
}

void ApmControlPort::Out(uint16_t port, uint32_t value, unsigned, const KesmoRegisterImage* registers) {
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

}  // namespace sim
