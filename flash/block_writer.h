// Writing ranges of the flash from the ROM image block by block: a
// validation run counts the 4 KiB blocks, a flash run writes only the blocks
// that differ (and always the last block of a range), verifies each written
// block and tries it again, up to 21 passes. Identical regions cost one
// comparison.
#pragma once
#include <cstdint>

#include "flash/region_table.h"

namespace floq {

inline constexpr uint32_t kMaxWritePasses = 21;

uint32_t BlocksIn(uint32_t length);

// Validation run: the block counter grows by the blocks of `length`.
void CountBlocks(uint32_t length);
// Flash run, a region that already holds the image: one segment callback and one count per block
// (when the counter holds them all), and one more callback.
void SkipBlocks(uint32_t length);
// The flash at `offset` from `source`, `length` bytes.
void WriteRange(uint32_t offset, const uint8_t* source, uint32_t length);
// The region from the image at imageBase.
void WriteRegion(const FlashRegion& region, const uint8_t* imageBase);

// Verification outcome of the current sequence: cleared at its start; a block that still differed
// after its last pass, or signature bytes that did not read back, mark it failed.
void ClearVerificationFailures();
void NoteVerificationFailure();
bool VerificationFailed();

}  // namespace floq
