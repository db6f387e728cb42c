/*
 * Predicts what an update would leave in the flash and counts the blocks in which two images
 * differ, all on copies in memory. CapsuleImage cuts the image out of a capsule, FlashAfterUpdate
 * applies it to a copy of the flash, and CompareFlash reports differences by region.
 * HowUpdateWrites holds the rule for what the flags do to a region, and both the prediction and
 * the report use it, so they cannot disagree.
 */
#include "host/romflash/flash_changes.h"

#include <algorithm>
#include <cstring>

#include "flash/module_state.h"
#include "flash/region_table.h"
#include "host/romflash/record_backup.h"

namespace romflash {

namespace {

constexpr uint32_t kRomOffsetField = 28;  // uint16 in the capsule header

// The regions only a full update writes.
constexpr const char* kFullUpdateRegions[] = {"FV_BB",   "FV_FSP_S", "FV_FSP_M",     "FV_FSP_T",
                                              "FV_BB_AFTER_MEMORY_WRAPPER", "FV_DATA", "FV_US_MR_ROM",
                                              "FV_MAIN"};

// Compares the characters, since equal names may lie at different addresses.
bool Named(const char* region, const char* name) { return std::strcmp(region, name) == 0; }

// Copies the bytes because a BSA_ block can start at any offset, where a direct 32-bit load could
// be misaligned.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The first "BSA_" of the region at `region` (positions 0 to size - 4), as an offset in it.
std::optional<uint32_t> FirstBsa(const uint8_t* region, uint32_t size) {
    for (uint32_t i = 0; i + 4 <= size; ++i)
        if (std::memcmp(region + i, "BSA_", 4) == 0) return i;
    return std::nullopt;
}

// The flash's BSA_ data over the image's, where both blocks have the same length.
void CarryOverBsa(const uint8_t* flash, uint8_t* image) {
    const floq::FlashRegion& us = floq::RegionNamed("FV_US_MAIN");
    // Each side is searched on its own, so the block may sit at different offsets in flash and
    // image; the data lands at the image's position.
    const auto from = FirstBsa(flash + us.offset, us.size), to = FirstBsa(image + us.offset, us.size);
    // A block is the 4-byte tag, a 4-byte length and then the data. At least 8 bytes must remain
    // in the region before the length may be read.
    if (!from || !to || us.size - *from < 8 || us.size - *to < 8) return;
    const uint32_t length = Load32(flash + us.offset + *from + 4);
    if (length != Load32(image + us.offset + *to + 4)) return;
    // The room is computed by subtraction, which the check above keeps from wrapping; adding a
    // huge length to an offset could overflow. In a region of 0x1000 bytes with the tag at 0xF00,
    // at most 0xF8 bytes of data fit.
    if (length > us.size - *from - 8 || length > us.size - *to - 8) return;
    std::memcpy(image + us.offset + *to + 8, flash + us.offset + *from + 8, length);
}

}  // namespace

// The result is a view into the capsule, which must outlive it.
std::span<const uint8_t> CapsuleImage(std::span<const uint8_t> capsule) {
    if (capsule.size() < kRomOffsetField + 2) return {};
    uint16_t romOffset;
    std::memcpy(&romOffset, capsule.data() + kRomOffsetField, 2);
    // Widened to size_t before the addition. With a ROM offset of 0x1000 the capsule needs 0x1000
    // bytes plus the flash size; bytes beyond that are ignored.
    if (capsule.size() < size_t{romOffset} + floq::kFlashSize) return {};
    return capsule.subspan(romOffset, floq::kFlashSize);
}

RegionWrite HowUpdateWrites(const char* region, uint32_t flags) {
    const bool partial = (flags & floq::UPD_PARTIAL) != 0;
    // The condition groups as (not partial, or replace) before the ?: applies, so this region is
    // kept only in a partial update without UPD_REPLACE_US_MAIN.
    if (Named(region, "FV_US_MAIN")) return !partial || (flags & floq::UPD_REPLACE_US_MAIN) ? RegionWrite::Written : RegionWrite::Kept;
    for (const char* name : kFullUpdateRegions)
        if (Named(region, name)) return partial ? RegionWrite::Kept : RegionWrite::Written;
    // The same pattern: a full update writes both NVRAM regions even without UPD_CLEAR_NVRAM.
    if (Named(region, "NVRAM") || Named(region, "NVRAM_BACKUP"))
        return !partial || (flags & floq::UPD_CLEAR_NVRAM) ? RegionWrite::Written : RegionWrite::Kept;
    // UPD_PARTIAL plays no part here: without UPD_WRITE_FV_BACKUP even a full update only merges
    // the record store.
    if (Named(region, "FV_BACKUP"))
        return flags & floq::UPD_WRITE_FV_BACKUP ? RegionWrite::Written : RegionWrite::RecordStore;
    // A region that no rule above names counts as untouched, so a new one in the table needs a
    // rule here to be shown as written.
    return RegionWrite::Kept;
}

std::vector<uint8_t> FlashAfterUpdate(std::span<const uint8_t> imageIn, std::span<const uint8_t> flash, uint32_t flags) {
    std::vector<uint8_t> after(flash.begin(), flash.end());
    std::vector<uint8_t> image(imageIn.begin(), imageIn.end());
    // With a wrong size on either side nothing is applied, and the caller gets the flash contents
    // back unchanged.
    if (after.size() != floq::kFlashSize || image.size() != floq::kFlashSize) return after;
    // Has to come before the loop, which copies FV_US_MAIN out of this image. Only the local copy
    // is changed, not the caller's.
    if (!(flags & floq::UPD_REPLACE_US_MAIN)) CarryOverBsa(flash.data(), image.data());
    for (const floq::FlashRegion& r : floq::kRegionTable) {
        switch (HowUpdateWrites(r.name, flags)) {
            case RegionWrite::Kept: break;
            case RegionWrite::Written:
                std::copy_n(image.begin() + r.offset, r.size, after.begin() + r.offset);
                break;
            case RegionWrite::RecordStore: {
                // Without a "SICF" record in the image (or room for it) the store is not written.
                std::vector<uint8_t> store(kStoreSize);
                // The records come from the flash as passed in, and the merged store goes to its
                // own offset rather than over the whole region. It is built in a separate buffer,
                // so a refused merge leaves the prediction as it was.
                if (StoreWithKeptRecords(flash.data() + kStoreOffset, image.data() + kStoreOffset, store.data()))
                    std::copy(store.begin(), store.end(), after.begin() + kStoreOffset);
                break;
            }
        }
    }
    return after;
}

FlashChanges CompareFlash(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t flags) {
    FlashChanges changes;
    // Images of another size give an empty result, which looks the same as no differences; callers
    // must check the sizes if that matters.
    if (a.size() != floq::kFlashSize || b.size() != floq::kFlashSize) return changes;
    for (const floq::FlashRegion& r : floq::kRegionTable) {
        // Regions of the lower half are neither listed nor counted.
        if (r.offset < floq::kUpperHalfOffset) continue;
        RegionChange change{r.name, r.offset, r.size, HowUpdateWrites(r.name, flags), 0};
        for (uint32_t at = r.offset; at < r.offset + r.size; at += floq::kBlockSize) {
            // Compares a full block each time, which relies on region sizes being multiples of
            // kBlockSize; a shorter tail would draw in bytes past the region.
            const auto mismatch = std::mismatch(a.begin() + at, a.begin() + at + floq::kBlockSize, b.begin() + at);
            if (mismatch.first == a.begin() + at + floq::kBlockSize) continue;
            ++change.blocksDiffering;
            // Set once, by the first differing block in table order, as an offset from the start
            // of the flash.
            if (!changes.firstDifference) changes.firstDifference = static_cast<uint32_t>(mismatch.first - a.begin());
        }
        changes.blocksDiffering += change.blocksDiffering;
        // Regions without differences are listed too, with a count of 0.
        changes.regions.push_back(change);
    }
    return changes;
}

const char* RegionWriteName(RegionWrite write) {
    switch (write) {
        case RegionWrite::Kept: return "kept";
        case RegionWrite::Written: return "written";
        case RegionWrite::RecordStore: return "record store merged";
    }
    // Reached only with a value outside the enum; the switch has no default, which lets compilers
    // warn when an enumerator is not handled.
    return "kept";
}

}  // namespace romflash
