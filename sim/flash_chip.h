// The board's 32 MiB NOR flash chip. Erase sets 4 KiB blocks to 0xFF;
// programming can only clear bits, so data written over unerased bytes is
// the AND of both. The chipset decodes it read-only at 0xFE000000: writes
// through that window do not reach the chip.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/board.h"

namespace sim {

class FlashChip : public Device {
public:
    static constexpr uint32_t kSize = 0x02000000;
    static constexpr uint32_t kBlock = 0x1000;
    static constexpr uint64_t kWindowBase = 0xFE000000;

    const char* Name() const override { return "flash-chip"; }
    void Attach(Board& board) override;
    std::vector<uint8_t> SaveState() const override { return chip_; }
    bool LoadState(std::span<const uint8_t> data) override;

    // Chip operations of the BIOS's flash handler; false when the chip did not do them
    // (a fault, a range outside the part, or no power).
    bool Erase(uint32_t offset, uint32_t count);
    bool Program(uint32_t offset, const uint8_t* data, uint32_t count);
    bool Read(uint32_t offset, uint8_t* out, uint32_t count);
    // Takes a power cut as its chance: after one the chip does nothing more until the board is reset.
    bool Powered();
    bool PoweredOff() const { return dead_; }

    // Backdoor for tests and tools: contents without cost, counting or faults.
    const std::vector<uint8_t>& Contents() const { return chip_; }
    void Load(uint32_t offset, const uint8_t* data, uint32_t count);
    // Bytes of the window that differ from the chip (something wrote through the window).
    uint32_t WindowDifferences();
    // Shows the chip's contents in the window again.
    void RefreshWindow();

private:
    void Mirror(uint32_t offset, uint32_t count);
    uint8_t* Window();

    Board* board_ = nullptr;
    std::vector<uint8_t> chip_;
    bool dead_ = false;
};

}  // namespace sim
