// One row of a cost floor table (tests/costs/floors/*.json): an item operation
// or a part of the plug-in's load, and the hardware work and board time it
// may cost at least.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/costs/probe/smbus_transaction_cost.h"

namespace item_costs {

enum class Op { Get, Set, Load };
enum class DataForm { None, Buffer, FromGet, Bytes };

// The counters of a floor row, in report order, and the board's name of each. The data
// counts a row's SMBus transactions by kind, and its port accesses and board time besides
// them; each transaction adds its own port work from the cost model.
struct CounterColumn {
    const char* column;
    const char* boardCounter;
};
inline constexpr std::array<CounterColumn, 10> kCounterColumns = {{
    {"smi", "smi"},
    {"mailbox", "mailbox_command"},
    {"smbus", "smbus_transaction"},
    {"port_read", "port_read"},
    {"port_write", "port_write"},
    {"msr_read", "msr_read"},
    {"msr_write", "msr_write"},
    {"map", "map"},
    {"lock", "lock"},
    {"sleep_ms", "sleep_ms"},
}};
inline constexpr size_t kCounterColumnCount = kCounterColumns.size();
using CounterValues = std::array<uint64_t, kCounterColumnCount>;

// A load row's id for the library's own work around the chains.
inline constexpr int kFrameGroup = -1;
// The id of a row standing for several load rows together (their sum).
inline constexpr int kAllGroups = -2;

struct FloorRow {
    std::string file;  // file name within the floor folder
    std::string path;  // the row within the file: "sections[1].rows[4]"
    Op op = Op::Get;
    uint32_t id = 0;   // get/set: the item id; load: unused
    int group = 0;     // load: the group number, or kFrameGroup
    int32_t value = 0;
    uint32_t operation = 0;
    DataForm data = DataForm::None;
    uint32_t dataSize = 0;       // Buffer, FromGet: N; Bytes: the byte count
    std::vector<uint8_t> bytes;  // Bytes
    SmbusCounts smbus{};      // as written, by kind
    CounterValues counters{};  // the totals, the SMBus transactions' port work included
    double boardUs = 0;        // the total, the SMBus transactions' included
    std::string why;

    std::string Where() const { return file + ":" + path; }
};

const char* OpName(Op op);
// "0x03000A12", "0x03" or "frame": the row's id as the tables write it.
std::string RowIdText(const FloorRow& row);
// The row's data column as the tables write it ("-", "buf:8", "get:8", "hex:0011").
std::string DataText(const FloorRow& row);

}  // namespace item_costs
