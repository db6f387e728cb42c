// Live segment-callback listener for updater tools.
#include "sim/control/segments.h"

#include <cstring>

#include "sim/core/board.h"

extern "C" {

void SimSetSegmentListener(SimSegmentListenerFn listener, void* context) {
    if (listener == nullptr) {
        sim::Board::Instance().SetSegmentListener(nullptr);
        return;
    }
    // The lambda keeps copies of the function pointer and context, so context must stay valid
    // until the listener is replaced or removed.
    sim::Board::Instance().SetSegmentListener(
        [listener, context](uint32_t callbackValue, const KesmoSegmentRecord& record) {
            // The listener gets a local copy that ends with the call, so it must copy whatever it
            // wants to keep.
            uint8_t bytes[17];
            std::memcpy(bytes, &record, sizeof bytes);
            listener(context, callbackValue, bytes);
        });
}

}  // extern "C"
