// The record store: 16 KiB at flash offset 0x01064000, an 8-byte header and
// records {tag, length, data padded to 4 bytes}; tag 0xFFFFFFFF ends it.
#include "flash/record_merge.h"

#include <cstring>

#include "flash/update_sequence.h"
#include "platform/little_endian.h"

namespace floq {
namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kSignatureSize = 4;  // the header's first word names the store; the second is the board's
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

RecordSpan FindSicf(const uint8_t* store) {
    RecordSpan sicf{0, 0};
    WalkRecords(store, [&](uint32_t tag, RecordSpan r) {
        if (tag != kTagSicf) return true;
        sicf = r;
        return false;
    });
    return sicf;
}

}  // namespace

bool HasSicfRecord(const uint8_t* imageStore) { return FindSicf(imageStore).span != 0; }

MergeResult MergeRecordStores(const uint8_t* flashStore, const uint8_t* imageStore, uint8_t* out) {
    const RecordSpan sicf = FindSicf(imageStore);
    if (sicf.span == 0) return MergeResult::NotMerged;
    // A damaged header is never carried on: the next update would find no store behind it.
    const bool headerSound = std::memcmp(flashStore, imageStore, kSignatureSize) == 0;
    std::memset(out, 0xFF, kRecordStoreSize);
    std::memcpy(out, headerSound ? flashStore : imageStore, kHeaderSize);
    uint32_t used = kHeaderSize;
    bool fits = true;
    WalkRecords(flashStore, [&](uint32_t tag, RecordSpan r) {
        if (tag == kTagSicf) return true;
        if (r.span > kRecordStoreSize - used) {
            fits = false;
            return false;
        }
        std::memcpy(out + used, flashStore + r.offset, r.span);
        used += r.span;
        return true;
    });
    if (!fits || sicf.span > kRecordStoreSize - used) return MergeResult::NotMerged;
    std::memcpy(out + used, imageStore + sicf.offset, sicf.span);
    return headerSound ? MergeResult::Merged : MergeResult::MendedHeader;
}

}  // namespace floq
