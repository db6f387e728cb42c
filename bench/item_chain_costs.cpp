// The plug-in's load part by part (tests/costs/probe/load_parts.h) against the
// load rows of tests/costs/floors/, and all parts together against their sum.
#include <cstdio>

#include "tests/costs/probe/cost_report.h"
#include "tests/costs/probe/floor_reader.h"
#include "tests/costs/probe/load_parts.h"

namespace {

using item_costs::FloorRow;

// The pointer goes into table.rows, so the table must outlive it and not change meanwhile. A group
// without a row gives nullptr, which main turns into a placeholder.
const FloorRow* LoadRow(const item_costs::FloorTable& table, int group) {
    for (const FloorRow& row : table.rows)
        if (row.op == item_costs::Op::Load && row.group == group) return &row;
    return nullptr;
}

}  // namespace

int main() {
    const item_costs::FloorTable table = item_costs::LoadFloorFolder(ITEM_FLOOR_FOLDER);
    for (const std::string& error : table.errors) std::printf("floor table error: %s\n", error.c_str());
    const std::vector<item_costs::LoadPart> parts = item_costs::MeasureLoadParts();
    if (parts.empty()) return 1;

    std::printf("-- the load part by part (measured/floor); a part without a row has floor 0 --\n");
    item_costs::CostSample total;
    // Judge computes no ratios for an unmeasured sample, so the hand-made total has to be marked
    // as measured.
    total.measured = true;
    for (const item_costs::LoadPart& part : parts) {
        // Declared inside the loop body because the verdict keeps a pointer to its row, which must
        // still be there when the line is printed.
        FloorRow placeholder;
        placeholder.op = item_costs::Op::Load;
        placeholder.group = part.group;
        placeholder.file = "(no floor row)";
        const FloorRow* row = LoadRow(table, part.group);
        if (row == nullptr) row = &placeholder;
        item_costs::PrintRowLine(stdout, item_costs::Judge(*row, part.sample), row->file.c_str());
        for (size_t i = 0; i < item_costs::kCounterColumnCount; ++i) total.counters[i] += part.sample.counters[i];
        total.boardUs += part.sample.boardUs;
        total.hostCpuNs += part.sample.hostCpuNs;
        total.status += part.sample.status;
    }
    std::vector<const FloorRow*> loadRows;
    // Takes in every load row, also one whose group no part had, so such a row raises the floor
    // sum without adding to the measured total.
    for (const FloorRow& row : table.rows)
        if (row.op == item_costs::Op::Load) loadRows.push_back(&row);
    const FloorRow sum = item_costs::SumOfFloors(loadRows, "all parts");
    item_costs::PrintRowLine(stdout, item_costs::Judge(sum, total), "all parts");
    // The exit code reflects errors in the floor tables, not how the ratios came out.
    return table.errors.empty() ? 0 : 1;
}
