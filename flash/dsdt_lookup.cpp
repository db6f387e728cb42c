#include "flash/dsdt_lookup.h"

#include <cstring>

#include "flash/driver_calls.h"
#include "flash/image_parsers.h"
#include "platform/little_endian.h"

namespace floq {
namespace {

constexpr uint32_t kFacpSignature = 0x50434146;  // "FACP"
constexpr uint32_t kFadtBufferSize = 0x1000;
constexpr uint32_t kTableHeaderSize = 36;
constexpr uint32_t kFadtDsdtEnd = 44;  // the DSDT address field ends here

// Physical address of the DSDT from the FADT, fetched into a buffer of our own; 0 when unknown.
uint32_t DsdtAddress() {
    PhysBuffer fadt;
    if (!AcquireBuffer(fadt, 0, kFadtBufferSize, false)) return 0;
    uint32_t dsdt = 0;
    std::memset(fadt.lin, 0, kFadtBufferSize);
    // A table too short to hold the DSDT address names none.
    if (FetchAcpiTable(kFacpSignature, fadt.lin, kFadtBufferSize) && le::Load32(fadt.lin + 4) >= kFadtDsdtEnd)
        dsdt = le::Load32(fadt.lin + 40);
    ReleaseBuffer(fadt);
    return dsdt;
}

}  // namespace

bool LookupDsdtRecord(const char (&name)[5], uint32_t* fields, uint32_t fieldCount) {
    const uint32_t dsdt = DsdtAddress();
    if (dsdt == 0) return false;

    KesmoHandle h = 0;
    uint8_t* header = MapPhysToLin(dsdt, kTableHeaderSize, &h);
    if (header == nullptr) return false;
    const uint32_t length = le::Load32(header + 4);
    UnmapPhysicalMemory(h, header);
    if (length < kTableHeaderSize) return false;

    uint8_t* table = MapPhysToLin(dsdt, length, &h);
    if (table == nullptr) return false;
    const auto value = FindDsdtNameDword(Bytes(table, length), name);
    UnmapPhysicalMemory(h, table);
    if (!value || *value == 0) return false;

    const uint32_t recordSize = fieldCount * 4;
    uint8_t* record = MapPhysToLin(*value, recordSize, &h);
    if (record == nullptr) return false;
    std::memcpy(fields, record, recordSize);
    UnmapPhysicalMemory(h, record);
    return true;
}

}  // namespace floq
