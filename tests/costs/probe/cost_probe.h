// Measuring one floor row on the simulated board, as the floor tables'
// protocol says: a fresh board and a fresh load of the real plug-in, every
// registered entry described, for a set row one unmeasured GetItem first,
// then the one call with the board's counters, its clock and the host's CPU
// clock read around it.
#pragma once
#include <cstdint>
#include <string>

#include "tests/costs/probe/floor_row.h"
#include "tests/support/plugin_host.h"

namespace item_costs {

inline constexpr const char* kDefaultBoard = "k900b";

struct CostSample {
    bool measured = false;
    std::string error;  // why nothing was measured
    CounterValues counters{};
    uint64_t boardUs = 0;
    uint64_t hostCpuNs = 0;
    // Sleeps, tick-count reads and SMBus transactions (the bus time is waited out by polling the
    // controller's status): a non-zero count means the operation waited on the board.
    uint64_t waits = 0;
    int32_t status = 0;  // the call's answer (get and set rows); a load: the items registered
    int32_t value = 0;
};

// The board's counters in floor column order.
CounterValues ReadBoardCounters();
// CPU time of the calling thread, in nanoseconds.
uint64_t ThreadCpuNs();

// The board's counters, its clock and the host's CPU clock around one span of work
// (the counters are reset when the span opens).
class CostSpan {
public:
    CostSpan();
    void End(CostSample& sample) const;

private:
    uint64_t boardStart_;
    uint64_t cpuStart_;
};

// A get or set row (load rows are measured with MeasureWholeLoad).
CostSample MeasureItemRow(test_support::PluginHost& host, const FloorRow& row, const char* board = kDefaultBoard);
// The library's load on a fresh board: process attach with every chain, and
// the host describing each registered entry. Leaves the library loaded.
CostSample MeasureWholeLoad(test_support::PluginHost& host, const char* board = kDefaultBoard);

}  // namespace item_costs
