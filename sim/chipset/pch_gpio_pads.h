// The chipset's general-purpose pads: in each GPIO community (a port id of
// the private register space) the pad configuration registers start at
// offset 0x700, 16 bytes per pad. Bit 0 of the first word is the level the
// pad drives, bit 1 the level it sees (read only), bit 8 disables its
// output, bit 9 its input.
#pragma once
#include <array>
#include <cstdint>

#include "sim/core/board.h"

namespace sim {

class PchGpioPads : public Device {
public:
    static constexpr uint8_t kFirstCommunity = 0x69, kCommunities = 6;  // port ids 0x69-0x6E
    static constexpr uint32_t kPadConfigStart = 0x700, kPadConfigEnd = 0x1000, kPadStride = 16;
    static constexpr unsigned kPadsPerCommunity = (kPadConfigEnd - kPadConfigStart) / kPadStride;

    const char* Name() const override { return "pch-gpio-pads"; }
    void Attach(Board& board) override;
    // Every pad's configuration word and the level the board drives on its line.
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

    // Pads by the physical address of their first configuration word; false for none there.
    bool Config(uint64_t address, uint32_t& word);
    bool SetConfig(uint64_t address, uint32_t word);
    bool Drive(uint64_t address, bool high);      // the board drives the pad's line
    bool LineLevel(uint64_t address, bool& high);  // as the board sees it

private:
    struct Pad {
        uint8_t community;
        unsigned index;
    };
    static bool Locate(uint64_t address, Pad& pad);
    static uint64_t Address(const Pad& pad);
    bool Drives(uint32_t word) const { return (word & 0x100) == 0; }
    bool Level(const Pad& pad, uint32_t word) const;
    void Refresh(uint64_t phys, uint64_t length);
    void RefreshPad(const Pad& pad);

    PhysMemory* memory_ = nullptr;
    std::array<std::array<bool, kPadsPerCommunity>, kCommunities> external_{};
};

}  // namespace sim
