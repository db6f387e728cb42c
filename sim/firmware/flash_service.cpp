// The flash service's SMI handlers. Reads work at any time; erase and write
// only between a begin and an end request, as the chipset's BIOS write
// enable is only set in between.
#include "sim/firmware/flash_service.h"

#include <algorithm>
#include <cstring>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/flash/flash_chip.h"

namespace sim {

using namespace flash_service;

const flash_service::Stats* FlashServiceStats() {
    return &Board::Instance().Devices().flashService.Statistics();
}

const std::vector<flash_service::Served>* FlashServiceLog() {
    return &Board::Instance().Devices().flashService.Log();
}

void FlashService::Attach(Board& board) {
    board_ = &board;
    for (uint8_t c = kBegin; c <= kEnd; ++c)
        board.Smi().Register(c, [this](uint8_t command, const KesmoRegisterImage& r) { Serve(command, r); });
}

void FlashService::Serve(uint8_t command, const KesmoRegisterImage& r) {
    FlashChip* chip = &chip_;
    const uint64_t at = r.word[kRequestWord];
    uint8_t raw[17];
    if (!board_->Memory().Read(at, raw, sizeof raw)) return;
    if (!chip->Powered()) return;  // no power: nothing answers
    Request q;
    std::memcpy(&q.data, raw + 0, 4);
    std::memcpy(&q.options, raw + 4, 4);
    std::memcpy(&q.offset, raw + 8, 4);
    std::memcpy(&q.count, raw + 12, 4);
    uint8_t status = kStatusOk;
    switch (command) {
        case kBegin:
            ++stats_.begins;
            stats_.open = true;
            break;
        case kEnd:
            ++stats_.ends;
            stats_.open = false;
            chip->RefreshWindow();
            break;
        case kRead: status = Read(*chip, q); break;
        case kErase:
            ++stats_.erases;
            if (!stats_.open) status = kStatusLocked;
            else status = chip->Erase(q.offset, q.count) ? kStatusOk : kStatusFailed;
            break;
        case kWrite: status = Write(*chip, q); break;
    }
    board_->Memory().Write(at + 16, &status, 1);
    if (log_.size() < kServedLogLimit) log_.push_back({command, q.options, q.offset, q.count, status});
}

uint8_t FlashService::Read(FlashChip& chip, const Request& q) {
    // A read of no bytes whose buffer holds "ClearNV" asks for the NVRAM to be cleared at the next boot.
    if (q.count == 0) {
        char text[8] = {};
        if (board_->Memory().Read(q.data, text, sizeof text) && std::memcmp(text, "ClearNV", 8) == 0) {
            ++stats_.clearNv;
            return kStatusOk;
        }
    }
    ++stats_.reads;
    if (q.count > kMaxTransfer) return kStatusBadRequest;
    uint8_t* out = board_->Memory().Resolve(q.data, q.count);
    if (out == nullptr && q.count != 0) return kStatusBadRequest;
    return q.count == 0 || chip.Read(q.offset, out, q.count) ? kStatusOk : kStatusBadRequest;
}

uint8_t FlashService::Write(FlashChip& chip, const Request& q) {
    ++stats_.writes;
    stats_.lastOptions = q.options;
    if (q.options & 0x80000000u) ++stats_.writesWithOption;
    if (!stats_.open) return kStatusLocked;
    if (q.count > kMaxTransfer) return kStatusBadRequest;
    const uint8_t* in = board_->Memory().Resolve(q.data, q.count);
    if (in == nullptr) return kStatusBadRequest;
    return chip.Program(q.offset, in, q.count) ? kStatusOk : kStatusFailed;
}

}  // namespace sim
