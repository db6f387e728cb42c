/*
 * Gates an update: each check returns a code, and the first failure ends its function.
 * ReadBootIdentityBlock copies the block out of a short-lived mapping, and CheckBoard judges such
 * a copy. ValidateCapsule goes from the header through loading and verification to the image
 * address; it needs the secure-flash buffers set up beforehand.
 */
#include "flash/validation.h"

#include <cstring>

#include "flash/caller_policy.h"
#include "flash/driver_calls.h"
#include "flash/flash_interface.h"
#include "flash/module_state.h"
#include "flash/region_table.h"
#include "flash/secure_flash.h"
#include "platform/little_endian.h"

namespace floq {

uint32_t ReadBootIdentityBlock(uint8_t (&block)[kBootIdentityBlockSize]) {
    KesmoHandle h = 0;
    uint8_t* w = MapPhysToLin(kUpperHalfPhys, kUpperHalfSize, &h);
    if (w == nullptr) return kErrIdentityBlock;
    const auto at = FindBootIdentityBlock(Bytes(w, kUpperHalfSize));
    // The offset counts from the start of the mapped upper half, not of the whole flash; without a
    // hit, block is left untouched.
    if (at) std::memcpy(block, w + *at, kBootIdentityBlockSize);
    UnmapPhysicalMemory(h, w);
    return at ? kOk : kErrIdentityBlock;
}

uint32_t CheckBoard(const uint8_t (&block)[kBootIdentityBlockSize], uint32_t flags) {
    if (flags & UPD_SKIP_BOARD_CHECK) return kOk;
    if (const uint32_t r = CheckBoardIdentity(Bytes(block, sizeof block)); r != kOk) return r;
    if ((flags & UPD_PARTIAL) && !(flags & UPD_SKIP_FV_CHECK)) {
        KesmoHandle h = 0;
        const uint8_t* w = MapFlashWindow(&h);
        if (w == nullptr) {
            // The check cannot be made: refuse rather than pass.
            SetMessage(msg::kDriverShellError);
            return kErrDriver;
        }
        const uint32_t r = CheckRegionSignatures(Bytes(w, kFlashSize));
        // The result is held in r so that the window is unmapped whether or not the signatures
        // pass.
        UnmapFlashWindow(h, w);
        return r;
    }
    return kOk;
}

CapsuleDecision ValidateCapsule(const uint8_t* capsule, uint32_t flags, uint32_t callerId) {
    const bool validation = (flags & UPD_VALIDATE_ONLY) != 0;
    SetMessage(msg::kIntegrityCheckFailed);
    if (!SecureFlashAvailable()) return {kErrSecurity, nullptr, false};

    // The header's own image size is the contract for the caller's buffer: nothing is read before
    // the header has been checked.
    const uint32_t header = capsule == nullptr ? kErrCapsuleFormat : CheckCapsuleHeader(Bytes(capsule, 30));
    // A null capsule ends here too, without being read.
    if (header == kErrCapsuleFormat) {
        SetMessage(msg::kFileFormat);
        return {kErrCapsuleFormat, nullptr, false};
    }
    if (header != kOk) {
        SetMessage(msg::kSecureLoadFailed);
        return {kErrSecureLoad, nullptr, false};
    }

    // Only a validation run hands over the pieces. With 0x18000 bytes to send, say, they would be
    // 0x10000 and 0x8000 long.
    if (validation) {
        for (uint32_t offset = 0; offset < kCapsuleImageSize; offset += kCapsulePieceSize) {
            const uint32_t left = kCapsuleImageSize - offset;
            if (!LoadCapsulePiece(capsule + offset, offset, left < kCapsulePieceSize ? left : kCapsulePieceSize)) {
                SetMessage(msg::kSecureLoadFailed);
                return {kErrSecureLoad, nullptr, false};
            }
        }
    }

    // With policy 0 no verification request is made for this run.
    if (const uint8_t policy = VerificationPolicy(flags, callerId, validation); policy != 0) {
        if (!VerifyCapsule(policy, kCapsuleImageSize)) {
            SetMessage(msg::kSecurityVerificationFailed);
            return {kErrSecurity, nullptr, false};
        }
    }

    // The 16-bit word at byte 28 is the image's distance from the capsule start: 0x0800 puts it
    // 2048 bytes in.
    const uint8_t* imageBase = capsule + le::Load16(capsule + 28);
    return {kOk, imageBase, RunsUpdateSequence(flags, callerId, validation)};
}

}  // namespace floq
