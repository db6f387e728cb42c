/*
 * Finds and checks structures in raw flash, capsule and ACPI bytes. The functions keep no state:
 * searches return an empty optional when nothing fits, and checks return kOk or an error code.
 * Sizes are unsigned, so each length is tested before anything is subtracted from it; keep that
 * order, or a short input would wrap to a huge bound.
 */
#include "flash/image_parsers.h"

#include <cstring>

#include "flash/module_state.h"
#include "flash/region_table.h"
#include "platform/little_endian.h"

namespace floq {
namespace {
constexpr const char* kPartialCheckRegions[] = {"NVRAM", "FV_US_MAIN", "FV_MAIN", "FV_BB", "FV_BB_AFTER_MEMORY"};
}  // namespace

std::optional<size_t> FindBootIdentityBlock(Bytes w) {
    const size_t L = w.size();
    if (L < 16) return std::nullopt;
    // The highest multiple of 8 that leaves room for the 16-byte GUID: for L = 100 this is 96 - 16
    // = 80.
    size_t p = (L & ~size_t{7}) - 16;
    for (;;) {
        if (std::memcmp(w.data() + p, kIdentityAnchorGuid, 16) == 0) break;
        if (p < 8) return std::nullopt;
        p -= 8;
    }
    if (p == 0) return std::nullopt;
    // Searches upward byte by byte from the anchor itself; q never passes L, so L - q cannot wrap.
    for (size_t q = p; L - q >= kBootIdentityBlockSize; ++q)
        if (std::memcmp(w.data() + q, kBootEfiSignature, sizeof kBootEfiSignature - 1) == 0) return q;
    return std::nullopt;
}

uint32_t CheckBoardIdentity(Bytes b) {
    if (b.size() < kBootIdentityBlockSize) return kErrIdentityBlock;
    if (!HoldsProjectCode(b.data())) return kErrProjectCode;
    // Text fields compare up to and including the constant's terminator (inside their fields).
    if (std::memcmp(b.data() + kModelField.offset, kBoardModel, sizeof kBoardModel) != 0) return kErrModel;
    if (std::memcmp(b.data() + kCustomerField.offset, kBoardCustomer, sizeof kBoardCustomer) != 0) return kErrCustomer;
    // Only the values 0 and 1 pass.
    if (b[kFormatByteField.offset] > 1) return kErrFormatByte;
    return kOk;
}

uint32_t CheckRegionSignatures(Bytes flash) {
    for (const char* name : kPartialCheckRegions) {
        const int r = FindRegion(name);
        // A region that the table does not list is skipped, not refused.
        if (r < 0) continue;
        const size_t at = kRegionTable[r].offset + 40;
        if (at + 4 > flash.size() || std::memcmp(flash.data() + at, "_FVH", 4) != 0) return kErrRegionSignature;
    }
    return kOk;
}

uint32_t CheckCapsuleHeader(Bytes h) {
    if (h.size() < 30 || std::memcmp(h.data(), kCapsuleGuid, 16) != 0 || le::Load32(h.data() + 16) != kCapsuleHeaderSize)
        return kErrCapsuleFormat;
    // Any other ROM image offset would overlap the header or run past the capsule.
    if (le::Load16(h.data() + 28) != kCapsuleHeaderSize) return kErrCapsuleFormat;
    if (le::Load32(h.data() + 24) != kCapsuleImageSize) return kErrSecureLoad;
    return kOk;
}

std::optional<uint32_t> FindDsdtNameDword(Bytes dsdt, const char (&name)[5]) {
    // A match needs 1 + 4 + 1 + 4 = 10 bytes, with the value at i + 6.
    for (size_t i = 0; dsdt.size() >= 10 && i <= dsdt.size() - 10; ++i)
        if (dsdt[i] == 0x08 && std::memcmp(dsdt.data() + i + 1, name, 4) == 0) return le::Load32(dsdt.data() + i + 6);
    return std::nullopt;
}

std::optional<MeVersion> FindMeVersion(Bytes d) {
    // The version words sit at 8, 10, 12 and 14 after the marker, hence 16 bytes.
    for (size_t m = 0; d.size() >= 16 && m <= d.size() - 16; ++m)
        if (std::memcmp(d.data() + m, "$MN2", 4) == 0)
            return MeVersion{le::Load16(d.data() + m + 8), le::Load16(d.data() + m + 10), le::Load16(d.data() + m + 12),
                             le::Load16(d.data() + m + 14)};
    return std::nullopt;
}

bool MeVersionNeedsWarning(const MeVersion& v) {
    if (v.major != 16) return false;
    if (v.minor != 1) return v.minor < 1;
    if (v.hotfix != 30) return v.hotfix < 30;
    return v.build < 2307;
}

std::optional<BsaBlock> FindBsaBlock(Bytes r) {
    for (size_t p = 0; r.size() >= 4 && p <= r.size() - 4; ++p) {
        if (std::memcmp(r.data() + p, "BSA_", 4) != 0) continue;
        if (r.size() - p < 8) return std::nullopt;
        const uint32_t length = le::Load32(r.data() + p + 4);
        // Subtracting instead of adding to length avoids overflow. With 100 bytes and the marker
        // at 80, length may be at most 12.
        if (length > r.size() - p - 8) return std::nullopt;
        return BsaBlock{p, length};
    }
    return std::nullopt;
}

// A header length of 72 gives 96 without an extended header, and 116 with one of 20 bytes. The sum
// is 64-bit, so a large size word cannot wrap it.
uint64_t VerificationHeaderSkip(Bytes range) {
    if (range.size() < 44 || std::memcmp(range.data() + 40, "_FVH", 4) != 0) return 0;
    // The extended header offset occupies bytes 52 and 53, so 54 bytes are needed to read it.
    if (range.size() < 54) return kSkipWholeBlock;
    uint64_t skip = uint64_t{le::Load16(range.data() + 48)} + 24;
    if (const uint16_t ext = le::Load16(range.data() + 52); ext != 0) {
        // The extended header's size word ends at ext + 20.
        if (range.size() < size_t{ext} + 20) return kSkipWholeBlock;
        skip += le::Load32(range.data() + ext + 16);
    }
    return skip;
}

}  // namespace floq
