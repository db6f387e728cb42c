// Measured against floor: the ratio of each counter and of the board time,
// and whether a row meets its floor (every count exactly, board time within
// 5 % above).
#pragma once
#include <limits>
#include <vector>

#include "tests/costs/probe/cost_probe.h"
#include "tests/costs/probe/floor_row.h"

namespace item_costs {

inline constexpr double kBoardTimeTolerance = 1.05;
// A ratio over a floor of 0 with something measured: "over".
inline constexpr double kOver = std::numeric_limits<double>::infinity();

// measured / floor; 0 over 0 is 1.00, anything over 0 is kOver.
double CostRatio(double measured, double floor);

struct RowVerdict {
    const FloorRow* row = nullptr;
    CostSample sample;
    std::array<double, kCounterColumnCount> counterRatios{};
    double boardRatio = 0;
    bool countsMatch = false;  // every counter equals its floor
    bool boardWithin = false;  // board time at most kBoardTimeTolerance x floor
    bool Meets() const { return sample.measured && countsMatch && boardWithin; }
    // The largest of the ratios (the row's place in a list of the worst).
    double WorstRatio() const;
    // Host CPU time as a share of the board time (0 without board time).
    double HostShare() const;
};

RowVerdict Judge(const FloorRow& row, const CostSample& sample);

// The sum of several rows' floors, as one row (the load rows against the whole load).
FloorRow SumOfFloors(const std::vector<const FloorRow*>& rows, std::string name);

}  // namespace item_costs
