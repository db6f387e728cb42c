// The plug-in's load part by part, against the load rows of
// bench/item_floors/: the item libraries linked in and driven as process
// attach drives them, on a fresh board. First the firmware discovery the
// frame owns (the ACPI tables, the variable service's buffer and SMI port,
// the FADT's PM1 block), measured on its own so that no chain pays for it;
// then each chain of the library's order. The firmware's findings are kept
// for the life of the library, so the chains after find them cached, as
// they would in a real load.
#include <cstdio>

#include "bench/item_costs/cost_report.h"
#include "bench/item_costs/floor_parser.h"
#include "firmware/bios_variables.h"
#include "firmware/global_lock.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "sim/control.h"

namespace {

using item_costs::CostSample;
using item_costs::FloorRow;

const FloorRow* LoadRow(const item_costs::FloorTable& table, int group) {
    for (const FloorRow& row : table.rows)
        if (row.op == item_costs::Op::Load && row.group == group) return &row;
    return nullptr;
}

struct Part {
    int group;
    CostSample sample;
};

void Print(const item_costs::FloorTable& table, const Part& part, FloorRow& placeholder) {
    const FloorRow* row = LoadRow(table, part.group);
    if (row == nullptr) {
        placeholder = FloorRow{};
        placeholder.op = item_costs::Op::Load;
        placeholder.group = part.group;
        placeholder.file = "(no floor row)";
        row = &placeholder;
    }
    item_costs::PrintRowLine(stdout, item_costs::Judge(*row, part.sample), row->file.c_str());
}

}  // namespace

int main() {
    const item_costs::FloorTable table = item_costs::LoadFloorFolder(ITEM_FLOOR_FOLDER);
    for (const std::string& error : table.errors) std::printf("floor table error: %s\n", error.c_str());
    if (SimSelectBoard(item_costs::kDefaultBoard) != 0) return 1;
    NemloClear();

    std::vector<Part> parts;
    {
        Part frame{item_costs::kFrameGroup, {}};
        const item_costs::CostSpan span;
        firmware::FindVariableBuffer();
        firmware::GetPm1EventPort();
        span.End(frame.sample);
        parts.push_back(frame);
    }
    for (plugin::ChainSource source : plugin::ChainOrder()) {
        const plugin::ItemChain chain = source();
        if (chain.empty()) continue;
        Part part{static_cast<int>(chain.front().descriptor.id >> 24), {}};
        const uint32_t registeredBefore = NemloEntryCount();
        const item_costs::CostSpan span;
        plugin::RunChain(chain, plugin::PluginArena());
        span.End(part.sample);
        part.sample.status = static_cast<int32_t>(NemloEntryCount() - registeredBefore);
        parts.push_back(part);
    }

    std::printf("-- the load part by part (measured/floor); floors of the parts absent are 0 --\n");
    FloorRow placeholder;
    CostSample total;
    total.measured = true;
    for (const Part& part : parts) {
        Print(table, part, placeholder);
        for (size_t i = 0; i < item_costs::kCounterColumnCount; ++i) total.counters[i] += part.sample.counters[i];
        total.boardUs += part.sample.boardUs;
        total.hostCpuNs += part.sample.hostCpuNs;
        total.status += part.sample.status;
    }
    std::vector<const FloorRow*> loadRows;
    for (const FloorRow& row : table.rows)
        if (row.op == item_costs::Op::Load) loadRows.push_back(&row);
    const FloorRow sum = item_costs::SumOfFloors(loadRows, "all parts");
    item_costs::PrintRowLine(stdout, item_costs::Judge(sum, total), "all parts");
    return table.errors.empty() ? 0 : 1;
}
