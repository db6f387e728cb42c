/*
 * Runs every floor row against the host and fills a CostRun: get and set rows are judged singly as
 * they are met, load rows are gathered and judged once as a sum.
 */
#include "tests/costs/probe/cost_run.h"

namespace item_costs {

namespace {

CostSample BestOf(int repeats, auto measure) {
    CostSample best = measure();
    for (int i = 1; i < repeats && best.measured; ++i) {
        const CostSample again = measure();
        if (again.measured && again.hostCpuNs < best.hostCpuNs) best = again;
    }
    return best;
}

}  // namespace

// The table moves into `run` before any row is measured, because verdicts and lists hold pointers
// into run.table.rows. A copied CostRun would still point into the one it came from.
void RunFloorTable(test_support::PluginHost& host, FloorTable table, CostRun& run, int repeats) {
    run = CostRun{};
    run.table = std::move(table);
    for (const FloorRow& row : run.table.rows) {
        if (row.op == Op::Load) {
            run.loadRows.push_back(&row);
            continue;
        }
        run.items.push_back(Judge(row, BestOf(repeats, [&] { return MeasureItemRow(host, row); })));
    }
    run.loadFloor = SumOfFloors(run.loadRows, "all load rows");
    run.load = Judge(run.loadFloor, BestOf(repeats, [&] { return MeasureWholeLoad(host); }));
    run.load.row = &run.loadFloor;
    run.registeredCount = host.Items().size();
    run.missing = MissingRows(host.Items(), run.table.rows);
    run.unregistered = RowsOfUnregisteredItems(host.Items(), run.table.rows);
}

}  // namespace item_costs
