// The regions of the update sequence in the order it writes them, each with
// the POST code shown on port 0x80 before it. Names are looked up while
// compiling: a name the region table lacks does not compile.
#pragma once
#include <cstdint>

#include "flash/region_table.h"

namespace floq {

struct RegionWrite {
    bool marked;      // false: the region goes under the mark of the row before
    uint8_t postCode;
    const FlashRegion* region;
};

consteval RegionWrite Marked(uint8_t postCode, const char* name) { return {true, postCode, &RegionNamed(name)}; }
consteval RegionWrite Unmarked(const char* name) { return {false, 0, &RegionNamed(name)}; }

// Every update that replaces FV_US_MAIN starts with it (written without its signature).
inline constexpr RegionWrite kUsMainWrite = Marked(0xFE, "FV_US_MAIN");
// A full update, after FV_US_MAIN.
inline constexpr RegionWrite kFullUpdateWrites[] = {
    Marked(0xF1, "FV_BB"),
    Marked(0xF2, "FV_FSP_S"),
    Unmarked("FV_FSP_M"),
    Unmarked("FV_FSP_T"),
    Marked(0xF3, "FV_BB_AFTER_MEMORY_WRAPPER"),
    Marked(0xF4, "FV_DATA"),
    Marked(0xF5, "FV_US_MR_ROM"),
    Marked(0xF8, "FV_MAIN"),
};
// With UPD_WRITE_FV_BACKUP, in place of the record store.
inline constexpr RegionWrite kFvBackupWrite = Marked(0xE2, "FV_BACKUP");
// A full update, or one that clears the NVRAM, near the end.
inline constexpr RegionWrite kNvramWrites[] = {
    Marked(0xFA, "NVRAM_BACKUP"),
    Marked(0xFB, "NVRAM"),
};

constexpr int TimesWritten(const FlashRegion& region) {
    int n = (kUsMainWrite.region == &region) + (kFvBackupWrite.region == &region);
    for (const RegionWrite& w : kFullUpdateWrites) n += w.region == &region;
    for (const RegionWrite& w : kNvramWrites) n += w.region == &region;
    return n;
}
// No region is written twice in one sequence, and each group opens with a mark.
constexpr bool RegionWritesAreSound() {
    for (const FlashRegion& r : kRegionTable)
        if (TimesWritten(r) > 1) return false;
    return kFullUpdateWrites[0].marked && kNvramWrites[0].marked;
}
static_assert(RegionWritesAreSound());

}  // namespace floq
