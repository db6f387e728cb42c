/*
 * Compares one measured sample with its floor row. Judge fills the ratios and the two pass flags,
 * WorstRatio and HostShare rank the finished verdict, and SumOfFloors builds the single row that a
 * whole load is judged against.
 */
#include "tests/costs/probe/cost_verdict.h"

#include <algorithm>

namespace item_costs {

double CostRatio(double measured, double floor) {
    if (floor == 0) return measured == 0 ? 1.0 : kOver;
    return measured / floor;
}

double RowVerdict::WorstRatio() const {
    double worst = boardRatio;
    for (double r : counterRatios) worst = std::max(worst, r);
    // A count under its floor is as wrong as one over it: rank it by how far it is off.
    for (double r : counterRatios)
        if (r > 0 && r < 1) worst = std::max(worst, 1 / r);
    // A ratio of 0 has no reciprocal, so a counter that stayed at 0 against a nonzero floor ranks
    // as kOver. A floor of 4 with 2 measured ranks as 2.0 through the loop above.
    for (size_t i = 0; i < kCounterColumnCount; ++i)
        if (counterRatios[i] == 0 && row->counters[i] != 0) worst = kOver;
    return worst;
}

double RowVerdict::HostShare() const {
    return sample.boardUs == 0 ? 0 : static_cast<double>(sample.hostCpuNs) / 1000.0 / static_cast<double>(sample.boardUs);
}

RowVerdict Judge(const FloorRow& row, const CostSample& sample) {
    RowVerdict v;
    v.row = &row;
    v.sample = sample;
    if (!sample.measured) return v;
    v.countsMatch = true;
    for (size_t i = 0; i < kCounterColumnCount; ++i) {
        v.counterRatios[i] = CostRatio(static_cast<double>(sample.counters[i]), static_cast<double>(row.counters[i]));
        if (sample.counters[i] != row.counters[i]) v.countsMatch = false;
    }
    v.boardRatio = CostRatio(static_cast<double>(sample.boardUs), row.boardUs);
    // Only the upper side is bounded: against a floor of 100 us, 104 passes, 106 does not, and 10
    // passes too.
    v.boardWithin = static_cast<double>(sample.boardUs) <= row.boardUs * kBoardTimeTolerance;
    return v;
}

FloorRow SumOfFloors(const std::vector<const FloorRow*>& rows, std::string name) {
    FloorRow sum;
    sum.op = Op::Load;
    sum.group = kAllGroups;
    sum.file = std::move(name);
    for (const FloorRow* row : rows) {
        for (size_t i = 0; i < kCounterColumnCount; ++i) sum.counters[i] += row->counters[i];
        sum.boardUs += row->boardUs;
    }
    return sum;
}

}  // namespace item_costs
