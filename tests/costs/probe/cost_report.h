// The printed account of a cost run: one line per row, the summary, the
// worst rows by ratio and by host CPU share, and the rows still missing.
#pragma once
#include <cstdio>

#include "tests/costs/probe/cost_run.h"

namespace item_costs {

void PrintRowLine(std::FILE* out, const RowVerdict& verdict, const char* name);
void PrintCostReport(std::FILE* out, const CostRun& run, const test_support::PluginHost& host);

}  // namespace item_costs
