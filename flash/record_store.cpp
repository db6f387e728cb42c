// The record store: 16 KiB at flash offset 0x01064000, an 8-byte header and
// records {tag, length, data padded to 4 bytes}; tag 0xFFFFFFFF ends it.
#include <cstring>

#include "flash/driver_calls.h"
#include "flash/flash_interface.h"
#include "flash/image_parsers.h"
#include "flash/update_sequence.h"
#include "platform/little_endian.h"

namespace floq {
namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kEndTag = 0xFFFFFFFF;

struct RecordSpan {
    uint32_t offset, span;
};

// Walks the store's records in order; records that would run past the area end the walk.
template <class Visit>
void WalkRecords(const uint8_t* store, Visit visit) {
    uint32_t at = kHeaderSize;
    while (kRecordStoreSize - at >= 8) {
        const uint32_t tag = le::Load32(store + at);
        if (tag == kEndTag) return;
        const uint64_t span = 8 + ((uint64_t{le::Load32(store + at + 4)} + 3) & ~uint64_t{3});
        if (span > kRecordStoreSize - at) return;
        if (!visit(tag, RecordSpan{at, static_cast<uint32_t>(span)})) return;
        at += static_cast<uint32_t>(span);
    }
}

}  // namespace

bool PrepareRecordStore(uint8_t* imageBase) {
    uint8_t* image = imageBase + kRecordStoreOffset;
    const uint8_t* window = FlashWindow();
    if (window == nullptr) return false;
    const uint8_t* flash = window + kRecordStoreOffset;

    RecordSpan sicf{0, 0};
    WalkRecords(image, [&](uint32_t tag, RecordSpan r) {
        if (tag != kTagSicf) return true;
        sicf = r;
        return false;
    });
    if (sicf.span == 0) return false;

    PhysBuffer work;
    if (!AcquireBuffer(work, 0, kRecordStoreSize, false)) return false;
    std::memset(work.lin, 0xFF, kRecordStoreSize);
    std::memcpy(work.lin, flash, kHeaderSize);
    uint32_t used = kHeaderSize;
    bool fits = true;
    WalkRecords(flash, [&](uint32_t tag, RecordSpan r) {
        if (tag == kTagSicf) return true;
        if (r.span > kRecordStoreSize - used) {
            fits = false;
            return false;
        }
        std::memcpy(work.lin + used, flash + r.offset, r.span);
        used += r.span;
        return true;
    });
    if (!fits || sicf.span > kRecordStoreSize - used) {
        ReleaseBuffer(work);
        return false;
    }
    std::memcpy(work.lin + used, image + sicf.offset, sicf.span);
    std::memcpy(image, work.lin, kRecordStoreSize);
    ReleaseBuffer(work);
    return true;
}

}  // namespace floq
