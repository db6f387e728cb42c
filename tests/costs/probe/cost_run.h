// Every floor row measured: the item rows one by one, the load rows summed
// against the whole load, and which registered items have no rows yet.
#pragma once
#include <string>
#include <vector>

#include "tests/costs/probe/cost_verdict.h"
#include "tests/costs/probe/floor_coverage.h"
#include "tests/costs/probe/floor_reader.h"

namespace item_costs {

struct CostRun {
    FloorTable table;
    std::vector<RowVerdict> items;  // get and set rows, in table order
    FloorRow loadFloor;             // the sum of every load row
    RowVerdict load;                // the whole load against that sum
    std::vector<const FloorRow*> loadRows;
    std::vector<MissingRow> missing;
    std::vector<const FloorRow*> unregistered;
    size_t registeredCount = 0;
};

// Measures every row of `table` (rows are kept in the result; verdicts point at them).
// The library stays loaded afterwards (the registered items' names point into it).
// `repeats` > 1 keeps, per row, the sample with the least host CPU time (the counts and
// the board time do not change between runs).
void RunFloorTable(test_support::PluginHost& host, FloorTable table, CostRun& run, int repeats = 1);

}  // namespace item_costs
