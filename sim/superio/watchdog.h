// The Super I/O's watchdog timer. Its registers live in the chip's
// configuration space: logical device 0x0D register 0xF0 bit 3 routes the
// time-out to the board's reset line and bit 4 counts in minutes instead of
// seconds; logical device 0x08 register 0x30 bit 4 enables the timer and
// register 0xF9 holds the count (0 stops it). Writing the count restarts the
// countdown; it runs on the board's virtual clock and, reaching 0 while
// routed to reset, logs the reset it would cause.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class Board;
class StateFields;

class SioWatchdog {
public:
    static constexpr uint8_t kModeDevice = 0x0D, kModeRegister = 0xF0;
    static constexpr uint8_t kModeResetOutput = 0x08, kModeMinutes = 0x10;
    static constexpr uint8_t kTimerDevice = 0x08, kEnableRegister = 0x30, kCountRegister = 0xF9;
    static constexpr uint8_t kTimerEnable = 0x10;
    static constexpr size_t kResetLogLimit = 256;

    void Attach(Board& board) { board_ = &board; }
    // The chip calls this after every write to its configuration space with
    // the registers as they stand afterwards.
    void ConfigWritten(uint8_t ldn, uint8_t reg, uint8_t mode, uint8_t enable, uint8_t count);
    // What register 0xF9 reads while the timer runs: the count left, rounded up.
    uint8_t CountLeft(uint8_t programmed);

    // The timer as it runs, on the board's clock (not the log of reset times).
    void LiveState(StateFields& fields);

    uint64_t RemainingUs();  // 0 when stopped
    uint32_t Resets();
    const std::vector<uint64_t>& ResetTimesUs();

private:
    void CatchUp();  // settles a time-out that the clock has passed since
    uint64_t NowUs() const;

    Board* board_ = nullptr;
    bool running_ = false;
    bool expired_ = false;  // reached 0 since the count was last loaded
    bool resetOutput_ = false;
    uint64_t unitUs_ = 1000000;
    uint64_t deadlineUs_ = 0;
    uint32_t resets_ = 0;
    std::vector<uint64_t> resetTimesUs_;  // the first kResetLogLimit
};

}  // namespace sim
