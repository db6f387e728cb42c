// The Super I/O's hardware monitor: an index/data pair reaching sixteen banks
// of byte registers; register 0x4E, in every bank, selects the bank in its
// low four bits (its high four bits are settings of their own).
#include "sim/superio/super_io.h"

namespace sim {

uint8_t SuperIo::MonitorRegister(uint8_t bank, uint8_t reg) const {
    return reg == kBankSelect ? bankSelect_ : banks_[bank & 0x0F][reg];
}

void SuperIo::SetMonitorRegister(uint8_t bank, uint8_t reg, uint8_t value) {
    if (reg == kBankSelect) {
        bankSelect_ = value;
    } else {
        banks_[bank & 0x0F][reg] = value;
    }
}

uint32_t SuperIo::MonitorIn(uint16_t port) const {
    if (port == kHwmIndexPort) return monitorIndex_;
    return MonitorRegister(bankSelect_ & 0x0F, monitorIndex_);
}

void SuperIo::MonitorOut(uint16_t port, uint8_t value) {
    if (port == kHwmIndexPort) {
        monitorIndex_ = value;
    } else {
        SetMonitorRegister(bankSelect_ & 0x0F, monitorIndex_, value);
    }
}

}  // namespace sim
