// The update sequence over the ROM image inside the caller's capsule buffer:
// a validation run counts the 4 KiB blocks a flash run will process; a flash
// run writes the regions in their order, keeps the current flash's BSA_ data
// and record store, and makes FV_US_MAIN valid only at the very end.
#pragma once
#include <cstdint>

#include "flash/record_merge.h"

namespace floq {

inline constexpr uint32_t kRecordStoreOffset = 0x01064000;
inline constexpr uint32_t kRecordStoreSize = 0x4000;
inline constexpr uint32_t kTagSicf = 0x46434953;  // "SICF"

// Runs with the flash interface open. A validation run leaves its block total in FLOQ_block_count
// and returns 0. A flash run returns 0, or 0x80001003 ("Flash verification failed.") when a block
// still differed after its last pass or the FV_US_MAIN signature did not read back as written; every
// step runs in either case.
uint32_t UpdateSequence(uint8_t* imageBase);

// Flash run: when the current flash and the image both have a whole BSA_ block in FV_US_MAIN with the
// same length, the flash's data replaces the image's.
void CarryOverBsa(uint8_t* imageBase);

// Merges the current flash's record store (every record but "SICF") with the image's "SICF" record
// and writes the result over the image's store; a current header that is not a store's is replaced by
// the image's (MendedHeader). NotMerged (nothing changed) when the image has no "SICF" record, the
// merged store would not fit the area, or the work buffer cannot be had. Running it twice gives the
// same result.
MergeResult PrepareRecordStore(uint8_t* imageBase);

// The four signature bytes of FV_US_MAIN from the image, written without an erase (a validation run
// counts the write).
void CommitUsMainSignature(const uint8_t* imageBase);

}  // namespace floq
