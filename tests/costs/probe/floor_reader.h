// Reading the cost floor tables: every *.json of a folder, each row checked.
// A row that is not valid is an error naming its file and its place in it
// ("cpu.json:sections[0].rows[12].smi: ..."); a second row with the same id,
// op, value and operation is an error too.
//
// A table is {"about": [lines], "sections": [{"about": text, "rows": [row, ...]}, ...]}.
// A row: "id" ("0x03010011", a load row's group "0x03" or "frame"), "op" (get, set, load),
// a set row's "value" (a number, or a string in decimal or 0x hex) and "operation" (0 to 3),
// "data" ("buf:N", a set row's "get:N", "hex:0011"), the counts "smi", "mailbox",
// "msr_read", "msr_write", "map", "lock", "sleep_ms", the SMBus transactions by kind in
// "smbus" ({"byte_read": 2, ...}), "port_read", "port_write" and "board_us" besides those
// transactions, and a "why". A count left out is 0.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tests/costs/probe/floor_row.h"

namespace item_costs {

struct FloorTable {
    std::vector<FloorRow> rows;
    std::vector<std::string> errors;  // "file:where: what is wrong"
};

// Reads one file's text into `table` (file names the rows and errors).
void ReadFloorText(const std::string& file, std::string_view text, FloorTable& table);
// Every *.json in `folder`, in name order, then the duplicate check over all of them.
FloorTable LoadFloorFolder(const std::string& folder);
// Adds an error for each row that repeats an earlier row's id, op, value and operation.
void CheckDuplicates(FloorTable& table);

}  // namespace item_costs
