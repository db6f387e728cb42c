// Reading the cost floor tables: every *.csv of a folder, each line checked.
// A line that is not a valid row is an error naming its file and line; a
// second row with the same id, op, value and operation is an error too.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tests/costs/probe/floor_row.h"

namespace item_costs {

struct FloorTable {
    std::vector<FloorRow> rows;
    std::vector<std::string> errors;  // "file:line: what is wrong"
};

// The header line the tables may start with (skipped when present).
inline constexpr std::string_view kFloorHeader =
    "id,op,value,operation,data,smi,mailbox,smbus,port_read,port_write,msr_read,msr_write,map,lock,sleep_ms,"
    "board_us,why";

// Parses one file's text into `table` (file names the rows and errors).
void ParseFloorText(const std::string& file, std::string_view text, FloorTable& table);
// Every *.csv in `folder`, in name order, then the duplicate check over all of them.
FloorTable LoadFloorFolder(const std::string& folder);
// Adds an error for each row that repeats an earlier row's id, op, value and operation.
void CheckDuplicates(FloorTable& table);

}  // namespace item_costs
