/*
 * Stateless, bounds-checked searches and arithmetic over raw table bytes, where 0 means nothing
 * usable was found.
 */
#include "firmware/acpi_parse.h"

#include <cstring>

#include "firmware/acpi_tables.h"
#include "platform/little_endian.h"

namespace firmware {

namespace acpi {

uint32_t ScanRootPointer(const uint8_t* window, size_t size) {
    static constexpr char kAnchor[7] = {'R', 'S', 'D', ' ', 'P', 'T', 'R'};
    constexpr size_t kNeeded = kRsdpRsdtAddressOffset + 4;
    // Rejecting windows under 20 bytes here keeps the unsigned size - kNeeded below from wrapping
    // to a huge bound.
    if (window == nullptr || size < kNeeded) return 0;
    // Byte by byte; the first character filters, so the 128 KiB window costs one compare a byte.
    for (size_t i = 0; i <= size - kNeeded; ++i)
        if (window[i] == kAnchor[0] && std::memcmp(window + i, kAnchor, sizeof kAnchor) == 0)
            return le::Load32(window + i + kRsdpRsdtAddressOffset);
    return 0;
}

uint32_t RootTableEntryCount(uint32_t length) {
    // Without this check a length of 35 would wrap in the subtraction and come out as 256 entries.
    if (length < kHeaderSize) return 0;
    const uint32_t entries = (length - kHeaderSize) / 4;
    return entries > kRsdtMaxEntries ? kRsdtMaxEntries : entries;
}

uint32_t FindNameDword(const uint8_t* table, size_t length, const char* name) {
    constexpr size_t kNameLength = 4;
    constexpr size_t kValueOffset = kNameLength + 1;
    if (table == nullptr || length < kNameLength) return 0;
    for (size_t p = 0; p <= length - kNameLength; ++p) {
        if (table[p] != static_cast<uint8_t>(name[0]) || std::memcmp(table + p, name, kNameLength) != 0) continue;
        // The first occurrence decides: with fewer than 9 bytes left from its start the result is
        // 0, and no later match is tried.
        return length - p >= kValueOffset + 4 ? le::Load32(table + p + kValueOffset) : 0;
    }
    return 0;
}

}  // namespace acpi

}  // namespace firmware
