// The record store's preparation for a flash run: the merge (flash/record_merge.h) in a work buffer
// of the BIOS's, copied over the image's store.
#include <cstring>

#include "flash/driver_calls.h"
#include "flash/flash_interface.h"
#include "flash/image_parsers.h"
#include "flash/record_merge.h"
#include "flash/update_sequence.h"

namespace floq {

MergeResult PrepareRecordStore(uint8_t* imageBase) {
    uint8_t* image = imageBase + kRecordStoreOffset;
    const uint8_t* window = FlashWindow();
    if (window == nullptr) return MergeResult::NotMerged;
    if (!HasSicfRecord(image)) return MergeResult::NotMerged;

    PhysBuffer work;
    if (!AcquireBuffer(work, 0, kRecordStoreSize, false)) return MergeResult::NotMerged;
    const MergeResult merged = MergeRecordStores(window + kRecordStoreOffset, image, work.lin);
    if (merged != MergeResult::NotMerged) std::memcpy(image, work.lin, kRecordStoreSize);
    ReleaseBuffer(work);
    return merged;
}

}  // namespace floq
