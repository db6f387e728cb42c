// What a tool's run cost: the simulated board's access counters and virtual
// time, and the host process's CPU time, read at marks and told as the
// difference between them. A tool marks the moment before it loads a library,
// the moment the library is loaded (for the plug-in: every item created and
// registered) and the end of its command, so what loading costs stands apart
// from what the command costs.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "nlohmann/json.hpp"

namespace host {

struct CostReading {
    std::vector<uint64_t> counters;  // by the board's counter index
    uint64_t boardTimeUs = 0;
    uint64_t cpuTimeUs = 0;
};

// The board's counters and clock and the process's CPU time (user and system) now.
CostReading ReadCost();
uint64_t ProcessCpuTimeUs();

// What happened between two readings: the counters that moved, by name in the board's order.
struct Cost {
    std::vector<std::pair<std::string, uint64_t>> counters;
    uint64_t boardTimeUs = 0;
    uint64_t cpuTimeUs = 0;
};
Cost CostBetween(const CostReading& from, const CostReading& to);

class CommandStats {
public:
    void MarkStart() { start_ = ReadCost(); }
    void MarkLoaded() { loaded_ = ReadCost(); }
    void MarkDone() { done_ = ReadCost(); }

    Cost Load() const { return CostBetween(start_, loaded_); }
    Cost Command() const { return CostBetween(loaded_, done_); }
    Cost Total() const { return CostBetween(start_, done_); }

    // {"load": {...}, "command": {...}, "total": {...}}, each
    // {"counters": {"name": n, ...}, "boardTimeUs": t, "cpuTimeUs": c}.
    nlohmann::ordered_json Json() const;
    // An aligned block: a row per counter that moved in any part, then the board time and the
    // host CPU time in milliseconds, in the columns load, command and total.
    std::string Text() const;

private:
    CostReading start_, loaded_, done_;
};

// Microseconds as milliseconds with three decimals ("17.200").
std::string MillisecondsText(uint64_t us);

}  // namespace host
