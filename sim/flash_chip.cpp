#include "sim/flash_chip.h"

#include <algorithm>
#include <cstring>

#include "sim/bios_image.h"
#include "sim/cost_model.h"

namespace sim {

void FlashChip::Attach(Board& board) {
    board_ = &board;
    chip_ = image::BuildBiosImage();
    board.Memory().AddRegion("flash window", kWindowBase, kSize, 0xFF);
    RefreshWindow();
}

uint8_t* FlashChip::Window() { return board_->Memory().Resolve(kWindowBase, kSize); }

void FlashChip::Mirror(uint32_t offset, uint32_t count) {
    if (uint8_t* w = Window()) std::memcpy(w + offset, chip_.data() + offset, count);
}

void FlashChip::RefreshWindow() { Mirror(0, kSize); }

uint32_t FlashChip::WindowDifferences() {
    const uint8_t* w = Window();
    if (w == nullptr) return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < kSize; ++i) n += w[i] != chip_[i];
    return n;
}

bool FlashChip::LoadState(std::span<const uint8_t> data) {
    if (data.size() != kSize) return false;
    chip_.assign(data.begin(), data.end());
    RefreshWindow();
    return true;
}

void FlashChip::Load(uint32_t offset, const uint8_t* data, uint32_t count) {
    if (offset > kSize || count > kSize - offset) return;
    std::memcpy(chip_.data() + offset, data, count);
    Mirror(offset, count);
}

bool FlashChip::Powered() {
    if (!dead_ && board_->Fault(FaultKind::PowerCut)) dead_ = true;
    return !dead_;
}

bool FlashChip::Erase(uint32_t offset, uint32_t count) {
    if (offset >= kSize || count == 0 || count > kSize - offset) return false;
    const uint32_t first = offset / kBlock * kBlock;
    const uint32_t end = (offset + count + kBlock - 1) / kBlock * kBlock;
    if (board_->Fault(FaultKind::FlashEraseFailure)) return false;
    for (uint32_t b = first; b < end; b += kBlock) {
        board_->Count().Add(Counter::FlashErase);
        board_->Advance(cost::kFlashErase4kUs);
        std::fill_n(chip_.begin() + b, kBlock, uint8_t{0xFF});
    }
    Mirror(first, end - first);
    return true;
}

bool FlashChip::Program(uint32_t offset, const uint8_t* data, uint32_t count) {
    if (offset >= kSize || count == 0 || count > kSize - offset) return false;
    if (board_->Fault(FaultKind::FlashWriteFailure)) return false;
    // A lying write: the chip takes the first half and the handler still reports success.
    const uint32_t lands = board_->Fault(FaultKind::FlashPartialWrite) ? count / 2 : count;
    const uint32_t firstBlock = offset / kBlock, lastBlock = (offset + count - 1) / kBlock;
    board_->Count().Add(Counter::FlashProgram, lastBlock - firstBlock + 1);
    // 256-byte pages; a 4 KiB block costs the full program time.
    board_->Advance((uint64_t{count} + 255) / 256 * cost::kFlashProgram4kUs / 16);
    for (uint32_t i = 0; i < lands; ++i) chip_[offset + i] &= data[i];
    Mirror(offset, count);
    return true;
}

bool FlashChip::Read(uint32_t offset, uint8_t* out, uint32_t count) {
    if (offset > kSize || count > kSize - offset) return false;
    std::memcpy(out, chip_.data() + offset, count);
    board_->Advance(static_cast<uint64_t>(count * cost::kFlashWindowReadUsPerByte));
    if (count != 0 && board_->Fault(FaultKind::FlashReadBitFlip)) out[count / 2] ^= 0x10;
    return true;
}

}  // namespace sim

using sim::FlashChip;
SIM_DEVICE(FlashChip, 10);
