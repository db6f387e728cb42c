// Control functions of what the devices received: the log and the SMBus registers' extremes.
#include "sim/control/received.h"

#include "sim/core/received_log.h"

using sim::BoardReceived;

uint32_t SimReceivedCount(void) { return static_cast<uint32_t>(BoardReceived().Records().size()); }

int SimReceivedAt(uint32_t index, SimReceivedRecord* out) {
    const auto& records = BoardReceived().Records();
    // On failure the caller's record stays as it was; otherwise it is assigned whole, with no
    // field list to keep in step.
    if (out == nullptr || index >= records.size()) return -1;
    *out = records[index];
    return 0;
}

void SimReceivedClear(void) { BoardReceived().ClearLog(); }

uint64_t SimReceivedDropped(void) { return BoardReceived().Dropped(); }

uint32_t SimSmbusWrittenRange(uint8_t address, uint8_t command, int word, uint32_t* min, uint32_t* max) {
    const sim::ReceivedLog::Range* range = BoardReceived().SmbusRange(address, command, word != 0);
    // No range means no such write was recorded.
    if (range == nullptr) return 0;
    // Either pointer may be null when only the count matters. Acknowledged writes of 0x20, 0x35
    // and 0x28 give 0x20, 0x35 and a result of 3.
    if (min) *min = range->min;
    if (max) *max = range->max;
    return range->writes;
}
