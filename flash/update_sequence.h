// The update sequence over the ROM image inside the caller's capsule buffer:
// counts the 4 KiB blocks in a validation run.
#pragma once
#include <cstdint>

namespace floq {

inline constexpr uint32_t kRecordStoreOffset = 0x01064000;
inline constexpr uint32_t kRecordStoreSize = 0x4000;
inline constexpr uint32_t kTagSicf = 0x46434953;  // "SICF"

// Runs with the flash interface open. A validation run leaves its block total in FLOQ_block_count
// and returns 0.
uint32_t UpdateSequence(uint8_t* imageBase);

// Merges the current flash's record store (every record but "SICF") with the image's "SICF" record
// and writes the result over the image's store. False (nothing changed) when the image has no "SICF"
// record, the merged store would not fit the area, or the work buffer cannot be had. Running it twice
// gives the same result.
bool PrepareRecordStore(uint8_t* imageBase);

}  // namespace floq
