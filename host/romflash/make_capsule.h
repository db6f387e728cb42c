// Capsules made from the board's current image for trying updates: a chosen
// number of 4 KiB blocks changed (seeded, in regions a full update writes),
// the record store with or without a "SICF" record, and a BSA_ block of the
// same or another length with fresh data.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace romflash {

struct CapsuleRecipe {
    uint32_t changedBlocks = 0;
    uint32_t seed = 1;
    bool withSicf = true;
    std::optional<uint32_t> bsaLength;  // none: the current block's length
};

struct MadeCapsule {
    std::vector<uint8_t> capsule;          // header and 32 MiB ROM image, signed for the board
    std::vector<uint32_t> changedOffsets;  // flash offsets of the changed blocks, ascending
    bool sicf = false;                     // the image's record store has a "SICF" record
    std::optional<uint32_t> bsaOffset;     // flash offset of the image's "BSA_" marker
    uint32_t bsaLength = 0;
    std::optional<uint32_t> currentBsaLength;  // the current flash's BSA_ length, when it has a block
    std::string error;                         // empty on success
};

// Flash offsets of the 4 KiB blocks that may be changed: inside the regions a full update writes,
// apart from each region's first block (its firmware-volume header), the BSA_ block (with room
// for `bsaSpan` bytes) and the boot identity block with its anchor.
std::vector<uint32_t> ChangeableBlocks(const std::vector<uint8_t>& image, uint32_t bsaSpan);

// `image` is the whole 32 MiB flash image.
MadeCapsule MakeCapsule(const std::vector<uint8_t>& image, const CapsuleRecipe& recipe);

// First "BSA_" in the image's FV_US_MAIN region, as a flash offset.
std::optional<uint32_t> FindBsa(const std::vector<uint8_t>& image);

}  // namespace romflash
