/*
 * Counts down without any tick: starting the timer stores a deadline on the board's clock, and
 * CatchUp compares the clock with it on demand. ConfigWritten and the four queries call CatchUp
 * first, so a time-out that has passed is settled before the state is used or changed.
 */
#include "sim/superio/watchdog.h"

#include "sim/core/board.h"

namespace sim {

uint64_t SioWatchdog::NowUs() const { return board_ ? board_->NowUs() : 0; }

void SioWatchdog::ConfigWritten(uint8_t ldn, uint8_t reg, uint8_t mode, uint8_t enable, uint8_t count) {
    const bool timerRegister = ldn == kTimerDevice && (reg == kEnableRegister || reg == kCountRegister);
    const bool modeRegister = ldn == kModeDevice && reg == kModeRegister;
    if (!timerRegister && !modeRegister) return;
    // Comes before the new mode is taken over, so a time-out already passed is judged by the
    // routing in force until now.
    CatchUp();
    if (ldn == kTimerDevice && reg == kCountRegister) expired_ = false;
    resetOutput_ = (mode & kModeResetOutput) != 0;
    unitUs_ = (mode & kModeMinutes) ? 60'000'000 : 1'000'000;
    const bool enabled = (enable & kTimerEnable) != 0;
    if (!enabled || count == 0) {
        running_ = false;
        return;
    }
    // Loading the count, or enabling the timer with a count loaded, starts
    // it afresh; a mode change leaves a running countdown alone.
    const bool restart = (ldn == kTimerDevice && reg == kCountRegister) || (reg == kEnableRegister && !running_);
    if (!restart) return;
    running_ = true;
    expired_ = false;
    deadlineUs_ = NowUs() + count * unitUs_;
}

void SioWatchdog::CatchUp() {
    if (!running_ || NowUs() < deadlineUs_) return;
    running_ = false;
    expired_ = true;
    if (!resetOutput_) return;  // timed out with nothing wired to it
    ++resets_;
    // Logs the deadline, not the moment it was noticed; resets_ keeps counting once the log is
    // full.
    if (resetTimesUs_.size() < kResetLogLimit) resetTimesUs_.push_back(deadlineUs_);
}

uint8_t SioWatchdog::CountLeft(uint8_t programmed) {
    CatchUp();
    if (!running_) return expired_ ? 0 : programmed;
    // CatchUp has left the deadline ahead of the clock, so the difference can't wrap. With 2.5 s
    // left this is 3499999 / 1000000 = 3, and a last fraction of a second reads 1.
    return static_cast<uint8_t>((deadlineUs_ - NowUs() + unitUs_ - 1) / unitUs_);
}

uint64_t SioWatchdog::RemainingUs() {
    CatchUp();
    return running_ ? deadlineUs_ - NowUs() : 0;
}

uint32_t SioWatchdog::Resets() {
    CatchUp();
    return resets_;
}

const std::vector<uint64_t>& SioWatchdog::ResetTimesUs() {
    CatchUp();
    return resetTimesUs_;
}

}  // namespace sim
