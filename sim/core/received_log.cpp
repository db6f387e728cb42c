/*
 * Logs what the devices received, up to a limit, and tracks the lowest and highest value written
 * to each SMBus register.
 */
#include "sim/core/received_log.h"

#include "sim/core/board.h"

namespace sim {

void ReceivedLog::Add(const SimReceivedRecord& r) {
    if (r.kind == SIM_RECEIVED_SMBUS && (r.flags & SIM_RECEIVED_READ) == 0 && r.outcome == SIM_SMBUS_ACKNOWLEDGED) {
        Range& range = smbus_[Key(r.device, r.reg, (r.flags & SIM_RECEIVED_WORD) != 0)];
        const auto v = static_cast<uint32_t>(r.value);
        // The first write sets both ends; otherwise min would stay at its initial 0.
        if (range.writes == 0 || v < range.min) range.min = v;
        if (range.writes == 0 || v > range.max) range.max = v;
        ++range.writes;
    }
    // A full log only counts further records, but their values have already widened the range
    // above.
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
    // A new build count means another board, so log and ranges start empty.
    if (builtFor != Board::BuildCount()) {
        log = ReceivedLog{};
        builtFor = Board::BuildCount();
    }
    return log;
}

}  // namespace sim
