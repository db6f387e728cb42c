// The record store's preparation for a flash run: the merge (flash/record_merge.h) in a work buffer
// of the BIOS's, copied over the image's store.
#include <cstring>

#include "flash/driver_calls.h"
#include "flash/flash_interface.h"
#include "flash/image_parsers.h"
#include "flash/record_merge.h"
#include "flash/update_sequence.h"

namespace floq {

bool PrepareRecordStore(uint8_t* imageBase) {
    uint8_t* image = imageBase + kRecordStoreOffset;
    const uint8_t* window = FlashWindow();
    if (window == nullptr) return false;
    if (!HasSicfRecord(image)) return false;

    PhysBuffer work;
    if (!AcquireBuffer(work, 0, kRecordStoreSize, false)) return false;
    const bool merged = MergeRecordStores(window + kRecordStoreOffset, image, work.lin);
    if (merged) std::memcpy(image, work.lin, kRecordStoreSize);
    ReleaseBuffer(work);
    return merged;
}

}  // namespace floq
