// A vendor GUID of a BIOS variable in the EFI byte layout (the first three
// groups little-endian), written in code as its four groups.
#pragma once
#include <cstddef>
#include <cstdint>

namespace firmware {

struct EfiGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(EfiGuid) == 16);
static_assert(offsetof(EfiGuid, data2) == 4 && offsetof(EfiGuid, data3) == 6 && offsetof(EfiGuid, data4) == 8);

}  // namespace firmware
