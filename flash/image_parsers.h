// Pure readers of outside bytes (the current flash, the capsule header, the
// DSDT, the ME region): every access is checked against the span's length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "flash/board_identity.h"

namespace floq {

using Bytes = std::span<const uint8_t>;

inline constexpr uint8_t kCapsuleGuid[16] = {0x8B, 0xA6, 0x3C, 0x4A, 0x23, 0x77, 0xFB, 0x48,
                                             0x80, 0x3D, 0x57, 0x8C, 0xC1, 0xFE, 0xC4, 0x4D};

// Offset of the boot identity block in the window: the "$BOOTEFI$" after the highest anchor GUID
// (8-byte steps from the top; an anchor at 0 does not count). A match that leaves fewer than
// 157 bytes before the end is no block.
std::optional<size_t> FindBootIdentityBlock(Bytes window);

// The board identity checks of a 157-byte block, in order: project code, model, customer, format byte.
// Returns 0 or the code of the first failing check.
uint32_t CheckBoardIdentity(Bytes block);

// Region check of a partial update over the 32 MiB flash window: 0, or the code of the refusal.
uint32_t CheckRegionSignatures(Bytes flash);

// The capsule header checks, before anything is loaded: GUID, header size and ROM image offset
// (0x80001000), then the capsule image size (0x80001001). `header` holds at least 30 bytes.
uint32_t CheckCapsuleHeader(Bytes header);
inline constexpr uint32_t kCapsuleHeaderSize = 0x1000;
inline constexpr uint32_t kCapsuleImageSize = 0x02001000;

// Value of the first AML name object `name` with a 32-bit constant: 0x08, the four characters,
// a prefix byte, the little-endian value; only values lying wholly inside the table count.
std::optional<uint32_t> FindDsdtNameDword(Bytes dsdt, const char (&name)[5]);

struct MeVersion {
    uint16_t major, minor, hotfix, build;
};
// The version after the first "$MN2" whose four values lie inside the data.
std::optional<MeVersion> FindMeVersion(Bytes data);
// ME firmware of major version 16 below 16.1.30.2307 needs the encryption warning.
bool MeVersionNeedsWarning(const MeVersion& v);

// The first "BSA_" marker of a region and its length word, when the marker, the length and the L data
// bytes after it lie wholly inside the region; none when the first marker does not.
struct BsaBlock {
    size_t at;        // offset of the marker in the region; the data starts at at + 8
    uint32_t length;  // L
};
std::optional<BsaBlock> FindBsaBlock(Bytes region);

// Bytes at the start of a range's first block that the write verification leaves out: nothing when the
// block is no firmware volume ("_FVH" at 40), else its header length + 24 and, with an extended header,
// that header's size. A header whose fields lie outside the range counts as filling the block.
uint64_t VerificationHeaderSkip(Bytes range);
inline constexpr uint64_t kSkipWholeBlock = ~uint64_t{0};

}  // namespace floq
