// The checks before anything is erased or written: the boot identity block
// of the current flash, the board identity checks, the region check of a
// partial update, and the capsule validation with the BIOS's secure-flash
// service that decides whether a run goes on to the update sequence.
#pragma once
#include <cstdint>

#include "flash/image_parsers.h"

namespace floq {

// Maps the upper 16 MiB of the flash, finds the block, copies it, unmaps: 0 or 0x80000010.
uint32_t ReadBootIdentityBlock(uint8_t (&block)[kBootIdentityBlockSize]);

// The board identity checks in their order (skipped with UPD_SKIP_BOARD_CHECK), then, for a partial
// update without UPD_SKIP_FV_CHECK, the region signature check through the flash window.
uint32_t CheckBoard(const uint8_t (&block)[kBootIdentityBlockSize], uint32_t flags);

struct CapsuleDecision {
    uint32_t code;
    const uint8_t* imageBase;  // the ROM image inside the caller's capsule
    bool runSequence;          // go on to the update sequence with imageBase
};
// Runs with the flash interface open.
CapsuleDecision ValidateCapsule(const uint8_t* capsule, uint32_t flags, uint32_t callerId);

}  // namespace floq
