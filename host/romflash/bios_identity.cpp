/*
 * Finds the boot identity block in a flash area by scanning down for the anchor GUID and then up
 * for the block's signature, and copies its texts out. UpperHalfIdentity narrows a whole image to
 * its upper half and uses the same search. CompareReleases orders two results by release and date.
 * Nothing is kept between calls, and a result stays valid after the searched memory is gone.
 */
#include "host/romflash/bios_identity.h"

#include <cstdio>
#include <cstring>
#include <tuple>

#include "flash/board_identity.h"
#include "flash/region_table.h"

namespace romflash {

namespace {

// The release and the date follow the project code: "9050 10/11/2024", NUL-terminated.
constexpr size_t kReleaseOffset = 111;

// A field that fills its whole width without a NUL is read to its end and no further.
std::string Text(const uint8_t* block, size_t offset, size_t size) {
    const char* p = reinterpret_cast<const char*>(block + offset);
    return std::string(p, strnlen(p, size));
}

// Month/day/year as a number that orders dates; 0 when the text is no such date.
unsigned long DateKey(const std::string& date) {
    unsigned month = 0, day = 0, year = 0;
    char tail = 0;
    // The %c converts only when something follows the year, so exactly 3 conversions mean a bare
    // date: "10/11/2024" gives 20241011, while "10/11/2024x" converts 4 and gives 0.
    if (std::sscanf(date.c_str(), "%2u/%2u/%4u%c", &month, &day, &year, &tail) != 3) return 0;
    return year * 10000ul + month * 100ul + day;
}

}  // namespace

std::optional<BiosIdentity> FindBiosIdentity(const uint8_t* w, size_t length) {
    const size_t sig = sizeof floq::kBootEfiSignature - 1;
    if (length < 16 + floq::kBootIdentityBlockSize) return std::nullopt;
    // Walks 8-byte-aligned offsets from the top down and never tests offset 0. The length check
    // above keeps the subtraction from wrapping.
    for (size_t p = (length & ~size_t{7}) - 16; p > 0; p -= 8) {
        if (std::memcmp(w + p, floq::kIdentityAnchorGuid, 16) != 0) continue;
        // Starts at the anchor itself and goes byte by byte; the bound leaves room for a whole
        // block, so the field reads below stay inside the area.
        for (size_t q = p; q + floq::kBootIdentityBlockSize <= length; ++q) {
            if (std::memcmp(w + q, floq::kBootEfiSignature, sig) != 0) continue;
            const uint8_t* b = w + q;
            BiosIdentity id;
            id.offset = static_cast<uint32_t>(q);
            id.model = Text(b, floq::kModelField.offset, floq::kModelField.size);
            id.customer = Text(b, floq::kCustomerField.offset, floq::kCustomerField.size);
            id.projectCode = Text(b, floq::kProjectCodeField.offset, floq::kProjectCodeField.size);
            id.formatByte = b[floq::kFormatByteField.offset];
            const std::string built = Text(b, kReleaseOffset, floq::kBootIdentityBlockSize - kReleaseOffset);
            // Without a blank, find gives npos: substr then takes the whole text as the release
            // and the date stays empty.
            const size_t blank = built.find(' ');
            id.release = built.substr(0, blank);
            if (blank != std::string::npos) id.date = built.substr(blank + 1);
            return id;
        }
        return std::nullopt;  // the anchor of the highest match leads to no block
    }
    return std::nullopt;
}

const char* CompareReleases(const BiosIdentity& a, const BiosIdentity& b) {
    if (a.release.empty() || b.release.empty()) return "unknown";
    // Releases are numbers of the same width; the date decides between builds of one release.
    const auto key = [](const BiosIdentity& id) {
        // The length comes first so that "10000" ranks above "9050", which comparing the texts
        // alone would reverse.
        return std::make_tuple(id.release.size(), id.release, DateKey(id.date));
    };
    // Equal keys with different date texts arise when neither date parses and both count as 0;
    // such builds cannot be ordered.
    if (key(a) == key(b)) return a.date == b.date ? "the same" : "unknown";
    return key(a) > key(b) ? "newer" : "older";
}

std::optional<BiosIdentity> UpperHalfIdentity(std::span<const uint8_t> image) {
    if (image.size() != floq::kFlashSize) return std::nullopt;
    return FindBiosIdentity(image.data() + floq::kUpperHalfOffset, floq::kUpperHalfSize);
}

}  // namespace romflash
