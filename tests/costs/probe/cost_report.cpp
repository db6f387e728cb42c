/*
 * Turns a finished cost run into a text report: one line per measured row, the load with its
 * floors, a summary, the worst rows by two yardsticks, and the gaps between the tables and the
 * registered items. The verdicts come in ready-made, and only sorting, counting and formatting
 * happen here. PrintCostReport builds two lists of pointers into the run's items, one ordered by
 * cost ratio and one by host CPU share, and PrintRowLine gives a row the same layout wherever it
 * turns up. The run and the host must outlive the call.
 */
#include "tests/costs/probe/cost_report.h"

#include <algorithm>
#include <string>

namespace item_costs {

namespace {

constexpr size_t kWorstRatios = 10;
constexpr size_t kWorstShares = 5;
constexpr double kHostShareTarget = 0.05;  // of an operation that waits (sleeps or busy waits)

std::string RatioText(double ratio) {
    // kOver is a marker for a cost above a floor of zero and not a quotient, so it is printed as a
    // word. Other ratios get two decimals, 1.5 becoming "1.50".
    if (ratio == kOver) return "over";
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

// The text is borrowed from the row or from the registered item and is valid only as long as its
// owner. An item that is not registered or has no name gives an empty string, so the result can go
// straight to a %s.
const char* ItemName(const test_support::PluginHost& host, const FloorRow& row) {
    if (row.op == Op::Load) return row.file.c_str();
    const test_support::RegisteredItem* item = host.Find(row.id);
    return item && item->descriptor.name ? item->descriptor.name : "";
}

// Value and operation appear for set rows only, as they are what tells several set rows of one
// item apart.
std::string RowLabel(const FloorRow& row) {
    std::string label = RowIdText(row) + " " + OpName(row.op);
    if (row.op == Op::Set) label += " v=" + std::to_string(row.value) + " op=" + std::to_string(row.operation);
    if (row.data != DataForm::None) label += " " + DataText(row);
    return label;
}

// The load rows' floors, then the whole load against their sum.
void PrintLoad(std::FILE* out, const CostRun& run) {
    std::fprintf(out, "\n-- load (the whole load against the sum of %zu load rows) --\n", run.loadRows.size());
    for (const FloorRow* row : run.loadRows) {
        std::string counts;
        for (size_t i = 0; i < kCounterColumnCount; ++i)
            if (row->counters[i]) counts += std::string(" ") + kCounterColumns[i].column + " " + std::to_string(row->counters[i]);
        if (counts.empty()) counts = " no hardware";
        std::fprintf(out, "  floor %-6s%s | board %.0f us | %s\n", RowIdText(*row).c_str(), counts.c_str(), row->boardUs,
                     row->why.c_str());
    }
    PrintRowLine(out, run.load, "whole load");
}

// Operations at 1.00 in counts and within the tolerance in board time, the worst, and the load.
void PrintSummary(std::FILE* out, const CostRun& run, const std::vector<const RowVerdict*>& byRatio) {
    size_t countsAtOne = 0, boardWithin = 0;
    for (const RowVerdict* v : byRatio) {
        // Adding a bool adds 1 for true, so the sums are the numbers of rows that passed.
        countsAtOne += v->countsMatch;
        boardWithin += v->boardWithin;
    }
    std::fprintf(out, "\n%zu operations: %zu at 1.00 in counts, %zu within %.2f in board time", byRatio.size(),
                 countsAtOne, boardWithin, kBoardTimeTolerance);
    // Relies on the caller having sorted the list with the highest ratio first, and on the check
    // for an empty list before front() is used.
    if (!byRatio.empty())
        std::fprintf(out, ", worst %s %s at %s", RowIdText(*byRatio.front()->row).c_str(),
                     OpName(byRatio.front()->row->op), RatioText(byRatio.front()->WorstRatio()).c_str());
    std::fprintf(out, "; load %s in counts, %s in board time, %.3f ms host CPU\n",
                 run.load.countsMatch ? "at 1.00" : "OFF", RatioText(run.load.boardRatio).c_str(),
                 static_cast<double>(run.load.sample.hostCpuNs) / 1e6);
    // The list holds measured rows only, so the difference in size is the number of rows that
    // failed to measure.
    if (byRatio.size() < run.items.size())
        std::fprintf(out, "%zu rows could not be measured\n", run.items.size() - byRatio.size());
}

}  // namespace

// id op [value op data] name | counters measured/floor (those not both 0; '!' where they differ) |
// board time measured/floor and its ratio | the row's worst ratio (a count under its floor counts as its
// inverse) | host CPU and its share of the board time | the status answered.
void PrintRowLine(std::FILE* out, const RowVerdict& v, const char* name) {
    const FloorRow& row = *v.row;
    std::fprintf(out, "%-36s %-30.30s", RowLabel(row).c_str(), name);
    // Stops here because an unmeasured sample still holds its initial zeros, which would read like
    // an operation that cost nothing.
    if (!v.sample.measured) {
        std::fprintf(out, " NOT MEASURED: %s\n", v.sample.error.c_str());
        return;
    }
    std::string counts;
    for (size_t i = 0; i < kCounterColumnCount; ++i) {
        // Skipped only if both sides are zero. A cost without a floor still shows, two unexpected
        // counts as "2/0!", and so does a floor that was not used, as "0/2!".
        if (v.sample.counters[i] == 0 && row.counters[i] == 0) continue;
        counts += std::string(" ") + kCounterColumns[i].column + " " + std::to_string(v.sample.counters[i]) + "/" +
                  std::to_string(row.counters[i]) + (v.sample.counters[i] != row.counters[i] ? "!" : "");
    }
    if (counts.empty()) counts = " no hardware";
    // CPU time is converted from nanoseconds, 1500 becoming 1.5 us, and the share from a fraction,
    // 0.05 becoming 5.00 %.
    std::fprintf(out, "%s | board %llu/%.0f us %s%s | worst ratio %s | cpu %.1f us (%.2f %%) | ", counts.c_str(),
                 static_cast<unsigned long long>(v.sample.boardUs), row.boardUs, RatioText(v.boardRatio).c_str(),
                 v.boardWithin ? "" : "!", RatioText(v.WorstRatio()).c_str(), static_cast<double>(v.sample.hostCpuNs) / 1000.0,
                 100.0 * v.HostShare());
    // For a load the status field holds the number of registered items and not a status code.
    if (row.op == Op::Load)
        std::fprintf(out, "%d registered\n", v.sample.status);
    else
        std::fprintf(out, "status 0x%X\n", static_cast<unsigned>(v.sample.status));
}

void PrintCostReport(std::FILE* out, const CostRun& run, const test_support::PluginHost& host) {
    for (const std::string& error : run.table.errors) std::fprintf(out, "floor table error: %s\n", error.c_str());

    std::fprintf(out, "\n-- item operations (measured/floor) --\n");
    for (const RowVerdict& v : run.items) PrintRowLine(out, v, ItemName(host, *v.row));
    PrintLoad(out, run);

    // Unmeasured rows are left out, as their zeros would distort the order. The pointers stay
    // valid because the run is const and its items do not move.
    std::vector<const RowVerdict*> byRatio;
    for (const RowVerdict& v : run.items)
        if (v.sample.measured) byRatio.push_back(&v);
    // Copied before the first sort, so rows with equal shares keep the order of the run and not
    // that of the ratios.
    std::vector<const RowVerdict*> byShare = byRatio;
    std::stable_sort(byRatio.begin(), byRatio.end(),
                     [](const RowVerdict* a, const RowVerdict* b) { return a->WorstRatio() > b->WorstRatio(); });
    // The share matters only for operations that waited on the board, and it needs a board time
    // above zero to be a share of.
    std::erase_if(byShare, [](const RowVerdict* v) { return v->sample.waits == 0 || v->sample.boardUs == 0; });
    std::stable_sort(byShare.begin(), byShare.end(),
                     [](const RowVerdict* a, const RowVerdict* b) { return a->HostShare() > b->HostShare(); });
    PrintSummary(out, run, byRatio);

    // The smaller of the two numbers keeps the heading true when fewer than ten rows were
    // measured.
    std::fprintf(out, "\nworst %zu by ratio:\n", std::min(kWorstRatios, byRatio.size()));
    for (size_t i = 0; i < byRatio.size() && i < kWorstRatios; ++i)
        PrintRowLine(out, *byRatio[i], ItemName(host, *byRatio[i]->row));
    // Counts over the whole list and not just the five rows printed below. A share of exactly 5 %
    // is included, in line with the "or more" in the text.
    const size_t sharesOver = static_cast<size_t>(std::count_if(
        byShare.begin(), byShare.end(), [](const RowVerdict* v) { return v->HostShare() >= kHostShareTarget; }));
    std::fprintf(out, "\n%zu operations wait on the board, %zu with host CPU at %.0f %% of board time or more; worst %zu:\n",
                 byShare.size(), sharesOver, 100 * kHostShareTarget, std::min(kWorstShares, byShare.size()));
    for (size_t i = 0; i < byShare.size() && i < kWorstShares; ++i)
        PrintRowLine(out, *byShare[i], ItemName(host, *byShare[i]->row));

    // Each registered item is counted twice, once for its get and once for its set, so 10 items
    // make 20 operations.
    std::fprintf(out, "\n%zu of %zu registered items' operations have no floor row:\n", run.missing.size(),
                 2 * run.registeredCount);
    for (const MissingRow& m : run.missing)
        std::fprintf(out, "  0x%08X %s %s\n", m.id, OpName(m.op), m.name.c_str());
    if (!run.unregistered.empty()) std::fprintf(out, "\nrows of items not registered on the default board:\n");
    for (const FloorRow* row : run.unregistered)
        std::fprintf(out, "  %s %s %s\n", row->Where().c_str(), RowIdText(*row).c_str(), OpName(row->op));
}

}  // namespace item_costs
