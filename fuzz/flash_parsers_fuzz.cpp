// libFuzzer target: the update module's readers of outside bytes (boot
// identity block search and checks, capsule header, DSDT name objects, ME
// manifest, region signatures, BSA_ block, the volume header left out of a
// write verification) over arbitrary input.
#include <cstddef>
#include <cstdint>

#include "flash/image_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace floq;
    const Bytes input(data, size);
    if (const auto at = FindBootIdentityBlock(input)) {
        // The block found must lie wholly inside the input.
        if (*at > size || size - *at < kBootIdentityBlockSize) __builtin_trap();
        (void)CheckBoardIdentity(input.subspan(*at, kBootIdentityBlockSize));
    }
    (void)CheckBoardIdentity(input);
    (void)CheckCapsuleHeader(input);
    (void)FindDsdtNameDword(input, "KOPW");
    (void)FindDsdtNameDword(input, "KOTR");
    if (const auto v = FindMeVersion(input)) (void)MeVersionNeedsWarning(*v);
    (void)CheckRegionSignatures(input);
    if (const auto b = FindBsaBlock(input)) {
        // The block found, its data included, lies wholly inside the input.
        if (b->at > size || size - b->at < 8 || size - b->at - 8 < b->length) __builtin_trap();
    }
    (void)VerificationHeaderSkip(input);
    return 0;
}
