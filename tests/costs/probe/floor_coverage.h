// Which registered items lack a floor row, and which rows name no registered item.
#pragma once
#include <string>
#include <vector>

#include "tests/costs/probe/floor_row.h"
#include "tests/support/plugin_host.h"

namespace item_costs {

struct MissingRow {
    uint32_t id;
    std::string name;  // the item's display name, empty for unnamed items
    Op op;             // the operation without a row
};

// Registered items (as the host sees them after a load) without a get row or without a set row.
std::vector<MissingRow> MissingRows(const std::vector<test_support::RegisteredItem>& items,
                                    const std::vector<FloorRow>& rows);
// Get and set rows whose id is not among the registered items.
std::vector<const FloorRow*> RowsOfUnregisteredItems(const std::vector<test_support::RegisteredItem>& items,
                                                     const std::vector<FloorRow>& rows);

}  // namespace item_costs
