// Control functions of the updater's segment callbacks, kept and heard live.
#include "sim/control/segments.h"

#include <cstring>

#include "sim/core/board.h"

using sim::Board;

extern "C" {

uint32_t SimSegmentCallbackCount(void) {
    return static_cast<uint32_t>(Board::Instance().SegmentRecords().size());
}
int SimSegmentRecordAt(uint32_t i, void* record) {
    const auto& records = Board::Instance().SegmentRecords();
    // The test against size() also covers an empty log, where index 0 is already past the end.
    if (i >= records.size() || record == nullptr) return -1;
    std::memcpy(record, &records[i], sizeof(KesmoSegmentRecord));
    return 0;
}
void SimSetSegmentListener(SimSegmentListenerFn listener, void* context) {
    if (listener == nullptr) {
        Board::Instance().SetSegmentListener(nullptr);
        return;
    }
    // Function pointer and context are captured by value; the caller must keep what context points
    // to alive while the listener is set.
    Board::Instance().SetSegmentListener(
        [listener, context](uint32_t callbackValue, const KesmoSegmentRecord& record) {
            // This buffer lives only for the call, so a listener that needs the record later must
            // copy it or use SimSegmentRecordAt.
            uint8_t bytes[17];
            std::memcpy(bytes, &record, sizeof bytes);
            listener(context, callbackValue, bytes);
        });
}

}  // extern "C"
