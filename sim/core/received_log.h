// What the devices received, kept for the control API: the log of one
// stretch of calls and the SMBus registers' extremes. Emptied whenever the
// board is built afresh.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/control/received.h"

namespace sim {

class ReceivedLog {
public:
    void Add(const SimReceivedRecord& record);
    void ClearLog() {
        records_.clear();
        dropped_ = 0;
    }
    const std::vector<SimReceivedRecord>& Records() const { return records_; }
    uint64_t Dropped() const { return dropped_; }

    struct Range {
        uint32_t min = 0, max = 0, writes = 0;
    };
    const Range* SmbusRange(uint8_t address, uint8_t command, bool word) const;

private:
    static constexpr size_t kLimit = 1u << 16;
    static uint32_t Key(uint32_t address, uint32_t command, bool word) {
        return address << 16 | command << 8 | (word ? 1u : 0u);
    }
    std::vector<SimReceivedRecord> records_;
    uint64_t dropped_ = 0;
    std::map<uint32_t, Range> smbus_;
};

// The log of the board as built now.
ReceivedLog& BoardReceived();

}  // namespace sim
