// The board's 32 MiB NOR flash chip. Erase sets 4 KiB blocks to 0xFF;
// programming can only clear bits, so data written over unerased bytes is
// the AND of both. The chipset decodes it read-only at 0xFE000000: the
// window shows the chip's cells, and writes through it do not reach them.
// A read-back through the window can come back with one bit wrong: the
// chipset keeps that bad read of a freshly programmed range until the chip's
// next cycle.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/core/board.h"
#include "sim/flash/flash_storage.h"

namespace sim {

class FlashChip : public Device {
public:
    static constexpr uint32_t kSize = 0x02000000;
    static constexpr uint32_t kBlock = 0x1000;
    static constexpr uint64_t kWindowBase = 0xFE000000;

    const char* Name() const override { return "flash-chip"; }
    void Attach(Board& board) override;
    bool KeepsState() const override { return true; }
    std::vector<uint8_t> SaveState() const override;
    std::span<const uint8_t> StateInPlace() const override;
    // The whole part, nothing less or more.
    bool AcceptsState(std::span<const uint8_t> data) const override { return data.size() == kSize; }
    void LoadState(std::span<const uint8_t> data) override;

    // Chip operations of the BIOS's flash handler; false when the chip did not do them
    // (a fault, a range outside the part, or no power).
    bool Erase(uint32_t offset, uint32_t count);
    bool Program(uint32_t offset, const uint8_t* data, uint32_t count);
    bool Read(uint32_t offset, uint8_t* out, uint32_t count);
    // Takes a power cut as its chance: after one the chip does nothing more until the board is reset.
    bool Powered();
    bool PoweredOff() const { return dead_; }

    // Backdoor for tests and tools: contents without cost, counting or faults; false out of range.
    bool Peek(uint32_t offset, uint8_t* out, uint32_t count) const;
    void Load(uint32_t offset, const uint8_t* data, uint32_t count);
    // Bytes of the window that differ from the chip (something wrote through the window).
    uint32_t WindowDifferences() { return Cells().WindowDifferences(); }
    // Shows the chip's contents in the window again, dropping writes made through it.
    void RefreshWindow() {
        misread_ = kNoMisread;
        Cells().ShowCellsAgain();
    }

private:
    // The cells, holding the board's factory image from their first use on (a run that loads a
    // state file, or never touches the flash, never builds it).
    FlashStorage& Cells();
    const FlashStorage& Cells() const { return const_cast<FlashChip*>(this)->Cells(); }

    // The window shows one byte of a programmed range with a bit flipped (a fault), until the next cycle.
    void ShowMisread(uint32_t at);
    void EndMisread();
    static constexpr uint32_t kNoMisread = 0xFFFFFFFF;

    Board* board_ = nullptr;
    std::unique_ptr<FlashStorage> cells_;
    uint32_t misread_ = kNoMisread;
    bool imagePending_ = true;
    bool dead_ = false;
};

}  // namespace sim
