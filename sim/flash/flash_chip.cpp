#include "sim/flash/flash_chip.h"

#include <algorithm>
#include <cstring>

#include "sim/flash/bios_image.h"
#include "sim/core/cost_model.h"

namespace sim {
namespace {
bool InPart(uint32_t offset, uint32_t count) { return offset <= FlashChip::kSize && count <= FlashChip::kSize - offset; }
}  // namespace

void FlashChip::Attach(Board& board) {
    board_ = &board;
    cells_ = std::make_unique<FlashStorage>(kSize);
    board.Memory().AddExternalRegion("flash window", kWindowBase, kSize, cells_->Window(), [this] { Cells(); });
}

FlashStorage& FlashChip::Cells() {
    if (imagePending_) {
        imagePending_ = false;
        const std::vector<uint8_t> image = image::BuildBiosImage();
        cells_->Write(0, image.data(), kSize);
    }
    return *cells_;
}

std::vector<uint8_t> FlashChip::SaveState() const {
    std::vector<uint8_t> data(kSize);
    Cells().Read(0, data.data(), kSize);
    return data;
}

std::span<const uint8_t> FlashChip::StateInPlace() const { return {Cells().Cells(), kSize}; }

void FlashChip::LoadState(std::span<const uint8_t> data) {
    if (!AcceptsState(data)) return;
    imagePending_ = false;  // every cell is given: the factory image is never built
    cells_->Write(0, data.data(), kSize);
}

bool FlashChip::Peek(uint32_t offset, uint8_t* out, uint32_t count) const {
    if (!InPart(offset, count)) return false;
    Cells().Read(offset, out, count);
    return true;
}

void FlashChip::Load(uint32_t offset, const uint8_t* data, uint32_t count) {
    if (InPart(offset, count)) Cells().Write(offset, data, count);
}

bool FlashChip::Powered() {
    if (!dead_ && board_->Fault(FaultKind::PowerCut)) dead_ = true;
    return !dead_;
}

void FlashChip::ShowMisread(uint32_t at) {
    EndMisread();
    Cells().Window()[at] ^= 0x10;
    misread_ = at;
}

void FlashChip::EndMisread() {
    if (misread_ == kNoMisread) return;
    Cells().ShowCellsAgain(misread_, 1);
    misread_ = kNoMisread;
}

bool FlashChip::Erase(uint32_t offset, uint32_t count) {
    EndMisread();
    if (offset >= kSize || count == 0 || count > kSize - offset) return false;
    const uint32_t first = offset / kBlock * kBlock;
    const uint32_t end = (offset + count + kBlock - 1) / kBlock * kBlock;
    if (board_->Fault(FaultKind::FlashEraseFailure)) return false;
    for (uint32_t b = first; b < end; b += kBlock) {
        board_->Count().Add(Counter::FlashErase);
        board_->Advance(cost::kFlashErase4kUs);
        Cells().Fill(b, kBlock, 0xFF);
    }
    return true;
}

bool FlashChip::Program(uint32_t offset, const uint8_t* data, uint32_t count) {
    EndMisread();
    if (offset >= kSize || count == 0 || count > kSize - offset) return false;
    if (board_->Fault(FaultKind::FlashWriteFailure)) return false;
    // A lying write: the chip takes the first half and the handler still reports success.
    const uint32_t lands = board_->Fault(FaultKind::FlashPartialWrite) ? count / 2 : count;
    const uint32_t firstBlock = offset / kBlock, lastBlock = (offset + count - 1) / kBlock;
    board_->Count().Add(Counter::FlashProgram, lastBlock - firstBlock + 1);
    // 256-byte pages; a 4 KiB block costs the full program time.
    board_->Advance((uint64_t{count} + 255) / 256 * cost::kFlashProgram4kUs / 16);
    // Programming clears bits only: each cell keeps the AND of what it held and what arrives.
    uint8_t cells[kBlock];
    for (uint32_t done = 0; done < lands;) {
        const uint32_t n = std::min(lands - done, kBlock);
        Cells().Read(offset + done, cells, n);
        for (uint32_t i = 0; i < n; ++i) cells[i] &= data[done + i];
        Cells().Write(offset + done, cells, n);
        done += n;
    }
    // The BIOS's caller reads the range back through the window.
    if (board_->Fault(FaultKind::FlashReadBitFlip)) ShowMisread(offset + count / 2);
    return true;
}

bool FlashChip::Read(uint32_t offset, uint8_t* out, uint32_t count) {
    EndMisread();
    if (!InPart(offset, count)) return false;
    Cells().Read(offset, out, count);
    board_->Advance(static_cast<uint64_t>(count * cost::kFlashWindowReadUsPerByte));
    if (count != 0 && board_->Fault(FaultKind::FlashReadBitFlip)) out[count / 2] ^= 0x10;
    return true;
}

}  // namespace sim
