/*
 * Gets at the flash in two ways: ReadBoardFlash copies the whole chip through the simulator's
 * control interface, and ProbeIdentityBlock searches the upper half through a temporary driver
 * mapping to tell an unmappable flash from a missing block.
 */
#include "host/romflash/board_flash.h"

#include "flash/region_table.h"
#include "hw/kesmo.h"
#include "sim/control.h"

namespace romflash {

std::optional<std::vector<uint8_t>> ReadBoardFlash() {
    std::vector<uint8_t> flash(floq::kFlashSize, 0);
    if (SimFlashRead(0, flash.data(), floq::kFlashSize) != 0) return std::nullopt;
    return flash;
}

IdentityCause ProbeIdentityBlock() {
    KesmoHandle handle = 0;
    uint8_t* window = MapPhysToLin(static_cast<KesmoPhysAddr>(floq::kUpperHalfPhys), floq::kUpperHalfSize, &handle);
    if (window == nullptr) return IdentityCause::FlashUnmapped;
    const bool found = FindBiosIdentity(window, floq::kUpperHalfSize).has_value();
    // The search result is already reduced to a bool, so nothing refers to the window once it is
    // unmapped.
    UnmapPhysicalMemory(handle, window);
    return found ? IdentityCause::BlockReadable : IdentityCause::BlockLost;
}

}  // namespace romflash
