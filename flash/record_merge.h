// The record store merge of a flash run, over plain bytes: the current
// flash's store (its header and every record but "SICF") followed by the
// image's "SICF" record, the rest 0xFF. Both stores are outside bytes: a
// record is taken only when it lies wholly inside the 16 KiB area.
#pragma once
#include <cstdint>

namespace floq {

// The image's store holds a "SICF" record the merge can take.
bool HasSicfRecord(const uint8_t* imageStore);

enum class MergeResult {
    NotMerged,
    Merged,           // with the flash's header
    MendedHeader,     // the flash's header was not a store's: the image's header, the flash's whole records
};

// Writes the merged store into `out` (kRecordStoreSize bytes, apart from both inputs). A flash store
// whose header does not start with the image's signature (erased, or cut off while it was written)
// gives the image's header. NotMerged, with `out` in an unspecified state, when the image has no
// "SICF" record or the merge does not fit.
MergeResult MergeRecordStores(const uint8_t* flashStore, const uint8_t* imageStore, uint8_t* out);

}  // namespace floq
