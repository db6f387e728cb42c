// Named boards: the default K900-B and variants for the branches the
// libraries take on other hardware or firmware.
#pragma once
#include <cstdint>
#include <span>

namespace sim {

struct BoardProfile {
    const char* name;
    const char* description;
    // processor
    bool cpuUnlocked = true;
    uint32_t performanceCores = 8;
    uint32_t efficientCores = 16;
    bool integratedGraphics = true;
    // memory and regulators
    uint32_t pmicCount = 2;
    // fans
    uint32_t fanHeaders = 6;
    // firmware
    bool firmwareTableService = true;  // the OS offers GetSystemFirmwareTable
    bool dsdtHasKopw = true;           // the BIOS announces its flash buffers
    bool dsdtHasKotr = true;           // the BIOS announces its variable mailbox buffers
    uint32_t rsdpOffset = 0x10A40;     // offset of "RSD PTR" within the 0xE0000 window
};

// The board a run gets unless it names another: the first row of the table.
inline constexpr const char* kDefaultBoard = "k900b";

std::span<const BoardProfile> BoardProfiles();
const BoardProfile* FindBoardProfile(const char* name);
const BoardProfile& DefaultBoardProfile();

}  // namespace sim
