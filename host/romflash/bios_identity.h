// The BIOS's identity as its boot identity block gives it: the board texts
// the module checks, and the release and date the BIOS was built with. Found
// in a flash image (or the flash window) as the module finds it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace romflash {

struct BiosIdentity {
    uint32_t offset = 0;  // of the "$" of "$BOOTEFI$", from the start of the searched area
    std::string model, customer, projectCode;
    uint8_t formatByte = 0;
    std::string release, date;  // "9050", "10/11/2024"; empty when the block holds none
};

// The block after the highest anchor GUID of the `length` bytes at `window` (the upper half of the
// flash, 16 MiB), as the module looks for it; nothing when there is none.
std::optional<BiosIdentity> FindBiosIdentity(const uint8_t* window, size_t length);
// The same in a whole flash image (32 MiB), in its upper half; nothing for an image of another size.
std::optional<BiosIdentity> UpperHalfIdentity(std::span<const uint8_t> image);

// How the release of `a` stands to that of `b`: "newer", "older", "the same", or "unknown" when
// either has no release.
const char* CompareReleases(const BiosIdentity& a, const BiosIdentity& b);

}  // namespace romflash
