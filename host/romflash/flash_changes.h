// What an update would do to the flash, worked out before it runs and checked
// after it: the flash as an update with given flags leaves it (the regions it
// writes taken from the capsule's image, the BSA_ data carried over and the
// record store merged as the module does), and the 4 KiB blocks, region by
// region, in which two flash images differ.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace romflash {

// The capsule's 32 MiB ROM image (at the header's ROM image offset); empty when the capsule holds
// no whole image.
std::span<const uint8_t> CapsuleImage(std::span<const uint8_t> capsule);

// How an update with `flags` treats a region of the upper half.
enum class RegionWrite { Kept, Written, RecordStore };
RegionWrite HowUpdateWrites(const char* region, uint32_t flags);

// `flash` (32 MiB; only the upper half is looked at) as an update with `flags` of `image` (32 MiB)
// leaves it.
std::vector<uint8_t> FlashAfterUpdate(std::span<const uint8_t> image, std::span<const uint8_t> flash, uint32_t flags);

struct RegionChange {
    const char* name;
    uint32_t offset, size;
    RegionWrite write;
    uint32_t blocksDiffering;
};
struct FlashChanges {
    std::vector<RegionChange> regions;  // every region of the upper half, in flash order
    uint32_t blocksDiffering = 0;
    std::optional<uint32_t> firstDifference;  // flash offset of the first differing byte
};
// The 4 KiB blocks of the upper half in which `a` and `b` (32 MiB each) differ, by region; the
// regions' write is the one of an update with `flags`.
FlashChanges CompareFlash(std::span<const uint8_t> a, std::span<const uint8_t> b, uint32_t flags);

// "written", "kept", "record store merged"
const char* RegionWriteName(RegionWrite write);

}  // namespace romflash
