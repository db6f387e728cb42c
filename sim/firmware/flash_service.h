// The BIOS's SMI flash service: sub-functions 0x20 begin, 0x21 read (or the
// "ClearNV" request), 0x22 erase, 0x23 write, 0x24 end, each with a 17-byte
// request block whose physical address arrives in register word 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/board.h"
#include "sim/flash/flash_chip.h"

namespace sim::flash_service {

inline constexpr uint8_t kBegin = 0x20, kRead = 0x21, kErase = 0x22, kWrite = 0x23, kEnd = 0x24;
inline constexpr uint32_t kRequestWord = 1;
inline constexpr uint32_t kMaxTransfer = 0x20000;
// Status byte values the handler leaves at request offset 16.
inline constexpr uint8_t kStatusOk = 0, kStatusFailed = 1, kStatusBadRequest = 2, kStatusLocked = 3;

struct Stats {
    uint32_t begins, ends, reads, erases, writes, clearNv;
    uint32_t writesWithOption;  // write requests that carried option 0x80000000
    uint32_t lastOptions;
    bool open;                  // between begin and end: erase and write allowed
};

// One request the service served, in the order served.
struct Served {
    uint8_t command;
    uint32_t options, offset, count;
    uint8_t status;
};
inline constexpr size_t kServedLogLimit = 1 << 20;  // the log keeps the first this many

}  // namespace sim::flash_service

namespace sim {
// The flash service of the current board (null before the board is built).
const flash_service::Stats* FlashServiceStats();
const std::vector<flash_service::Served>* FlashServiceLog();
class FlashService : public Device {
public:
    explicit FlashService(FlashChip& chip) : chip_(chip) {}
    const char* Name() const override { return "flash-service"; }
    void Attach(Board& board) override;
    const flash_service::Stats& Statistics() const { return stats_; }
    const std::vector<flash_service::Served>& Log() const { return log_; }

private:
    struct Request {
        uint32_t data, options, offset, count;
        uint8_t status;
    };
    static_assert(sizeof(uint32_t) * 4 + 1 == 17);

    void Serve(uint8_t command, const KesmoRegisterImage& r);

    uint8_t Read(FlashChip& chip, const Request& q);

    uint8_t Write(FlashChip& chip, const Request& q);

    Board* board_ = nullptr;
    FlashChip& chip_;
    flash_service::Stats stats_{};
    std::vector<flash_service::Served> log_;
};

}  // namespace sim
