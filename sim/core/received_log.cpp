#include "sim/core/received_log.h"

#include "sim/core/board.h"

namespace sim {

void ReceivedLog::Add(const SimReceivedRecord& r) {
    if (r.kind == SIM_RECEIVED_SMBUS && (r.flags & SIM_RECEIVED_READ) == 0 && r.outcome == SIM_SMBUS_ACKNOWLEDGED) {
        Range& range = smbus_[Key(r.device, r.reg, (r.flags & SIM_RECEIVED_WORD) != 0)];
        const auto v = static_cast<uint32_t>(r.value);
        if (range.writes == 0 || v < range.min) range.min = v;
        if (range.writes == 0 || v > range.max) range.max = v;
        ++range.writes;
    }
    if (records_.size() < kLimit)
        records_.push_back(r);
    else
        ++dropped_;
}

const ReceivedLog::Range* ReceivedLog::SmbusRange(uint8_t address, uint8_t command, bool word) const {
    auto it = smbus_.find(Key(address, command, word));
    return it == smbus_.end() ? nullptr : &it->second;
}

ReceivedLog& BoardReceived() {
    static ReceivedLog log;
    static uint64_t builtFor = 0;
    if (builtFor != Board::BuildCount()) {
        log = ReceivedLog{};
        builtFor = Board::BuildCount();
    }
    return log;
}

}  // namespace sim

using sim::BoardReceived;

uint32_t SimReceivedCount(void) { return static_cast<uint32_t>(BoardReceived().Records().size()); }

int SimReceivedAt(uint32_t index, SimReceivedRecord* out) {
    const auto& records = BoardReceived().Records();
    if (out == nullptr || index >= records.size()) return -1;
    *out = records[index];
    return 0;
}

void SimReceivedClear(void) { BoardReceived().ClearLog(); }

uint64_t SimReceivedDropped(void) { return BoardReceived().Dropped(); }

uint32_t SimSmbusWrittenRange(uint8_t address, uint8_t command, int word, uint32_t* min, uint32_t* max) {
    const sim::ReceivedLog::Range* range = BoardReceived().SmbusRange(address, command, word != 0);
    if (range == nullptr) return 0;
    if (min) *min = range->min;
    if (max) *max = range->max;
    return range->writes;
}
