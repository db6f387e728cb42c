/*
 * Compares the host's registered items with the floor rows in both directions. Matching goes by
 * item id, and for missing rows by operation as well, so a get row does not stand in for a set
 * row.
 */
#include "tests/costs/probe/floor_coverage.h"

#include <algorithm>

namespace item_costs {

namespace {

bool HasRow(const std::vector<FloorRow>& rows, uint32_t id, Op op) {
    return std::any_of(rows.begin(), rows.end(), [&](const FloorRow& r) { return r.op == op && r.id == id; });
}

bool IsRegistered(const std::vector<test_support::RegisteredItem>& items, uint32_t id) {
    return std::any_of(items.begin(), items.end(),
                       [&](const test_support::RegisteredItem& i) { return i.descriptor.id == id; });
}

}  // namespace

std::vector<MissingRow> MissingRows(const std::vector<test_support::RegisteredItem>& items,
                                    const std::vector<FloorRow>& rows) {
    std::vector<MissingRow> missing;
    for (const test_support::RegisteredItem& item : items) {
        // A descriptor may have a null name, and building a std::string from null is undefined, so
        // it becomes an empty one.
        const char* name = item.descriptor.name ? item.descriptor.name : "";
        for (Op op : {Op::Get, Op::Set})
            if (!HasRow(rows, item.descriptor.id, op)) missing.push_back({item.descriptor.id, name, op});
    }
    return missing;
}

std::vector<const FloorRow*> RowsOfUnregisteredItems(const std::vector<test_support::RegisteredItem>& items,
                                                     const std::vector<FloorRow>& rows) {
    // The result points into `rows`, so that vector must outlive it unchanged. Load rows are
    // passed over because they carry a group instead of an item id.
    std::vector<const FloorRow*> unknown;
    for (const FloorRow& row : rows)
        if (row.op != Op::Load && !IsRegistered(items, row.id)) unknown.push_back(&row);
    return unknown;
}

}  // namespace item_costs
