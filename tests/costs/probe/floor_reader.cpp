/*
 * Reads a folder of JSON floor tables into one FloorTable. LoadFloorFolder passes each file's text
 * to ReadFloorText, which walks the sections and gives each row object to a RowReader. The reader
 * checks the fields in turn, then adds the port accesses and board time of the row's SMBus
 * transactions to the figures written in the row. Problems are collected as errors and reading
 * goes on with the next row, section or file. Duplicates are checked once all files are in.
 */
#include "tests/costs/probe/floor_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/common/numbers.h"

namespace item_costs {

namespace {

using nlohmann::json;

constexpr uint32_t kLargestOperation = 3;           // OP_STORE | OP_APPLY
constexpr uint32_t kLargestDataBlock = 64 * 1024;   // no item exchanges a larger block
constexpr std::string_view kSmbusColumn = "smbus";
// A row's fields besides its counters.
constexpr std::string_view kRowFields[] = {"id", "op", "value", "operation", "data", "board_us", "why"};

// Returns kCounterColumnCount for an unknown name, which callers test for as "not found". Being
// constexpr, it lets the static_assert below stop the build if one of the three columns Read adds
// to is renamed.
constexpr size_t CounterIndex(std::string_view column) {
    for (size_t i = 0; i < kCounterColumnCount; ++i)
        if (std::string_view(kCounterColumns[i].column) == column) return i;
    return kCounterColumnCount;
}
constexpr size_t kSmbusCounter = CounterIndex(kSmbusColumn);
constexpr size_t kPortReadCounter = CounterIndex("port_read");
constexpr size_t kPortWriteCounter = CounterIndex("port_write");
static_assert(kSmbusCounter < kCounterColumnCount && kPortReadCounter < kCounterColumnCount &&
              kPortWriteCounter < kCounterColumnCount);

// "smbus" passes as a counter column, although its value is an object and not a number.
bool IsRowField(std::string_view key) {
    return std::find(std::begin(kRowFields), std::end(kRowFields), key) != std::end(kRowFields) ||
           CounterIndex(key) < kCounterColumnCount;
}

// "0x" and 1 to `maxDigits` hex digits.
bool ParseHexId(std::string_view text, size_t maxDigits, uint32_t& out) {
    // Prefix and length are checked here, so a plain decimal such as "12" is refused before
    // ParseU32 sees it. Leading zeros count as digits: "0x003" is too long for a group.
    if (text.size() < 3 || text.size() > 2 + maxDigits || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    return host::ParseU32(text, out);
}

// Reads one JSON object into one row. `path` places the object in its document, as in
// "sections[0].rows[2]", and starts every error. It is held by value because it is built on the
// fly, while the file name and table are references that must outlive the reader.
class RowReader {
public:
    RowReader(const std::string& file, std::string path, FloorTable& table)
        : file_(file), path_(std::move(path)), table_(table) {}

    void Read(const json& j) {
        if (!j.is_object()) {
            Fail("", "a row is an object");
            return;
        }
        // Absent fields are mostly accepted, so a misspelled one would otherwise pass as absent
        // and leave its default in the floor. Refusing unknown names brings it to light.
        for (const auto& [key, unused] : j.items())
            if (!IsRowField(key)) {
                Fail("." + key, "unknown field");
                return;
            }
        FloorRow row;
        row.file = file_;
        row.path = path_;
        // ReadOp must come first, as the id, value, operation and data checks depend on the op.
        // The first failure ends the row with a single error and nothing added to the table.
        if (!ReadOp(j, row) || !ReadId(j, row) || !ReadValue(j, row) || !ReadOperation(j, row) || !ReadData(j, row) ||
            !ReadCounts(j, row) || !ReadSmbus(j, row) || !ReadBoardUs(j, row) || !ReadWhy(j, row))
            return;
        // The totals are added after all readers have run, because ReadCount and ReadBoardUs
        // assign and would overwrite them. A row with port_read 3 and two byte_read transactions
        // ends with 2 in its smbus counter and 3 plus bus.reads in port_read. row.smbus keeps the
        // counts by kind.
        const PortWork bus = SmbusWork(row.smbus);
        for (uint64_t transactions : row.smbus) row.counters[kSmbusCounter] += transactions;
        row.counters[kPortReadCounter] += bus.reads;
        row.counters[kPortWriteCounter] += bus.writes;
        row.boardUs += static_cast<double>(bus.boardUs);
        table_.rows.push_back(std::move(row));
    }

private:
    // `field` starts with a dot, or is empty when the row itself is at fault, so file, path and
    // field join into one location such as "a.json:sections[0].rows[2].id".
    bool Fail(const std::string& field, const std::string& what) {
        table_.errors.push_back(file_ + ":" + path_ + field + ": " + what);
        return false;
    }

    static std::string Shown(const json& j) { return j.dump(); }

    bool ReadString(const json& j, const char* field, std::string& out, bool required) {
        // The contains test has to come before the lookup: operator[] on a const json requires the
        // key to exist.
        if (!j.contains(field)) return required ? Fail(std::string(".") + field, "missing") : true;
        if (!j[field].is_string()) return Fail(std::string(".") + field, "is not a string: " + Shown(j[field]));
        out = j[field].get<std::string>();
        return true;
    }

    bool ReadOp(const json& j, FloorRow& row) {
        std::string op;
        if (!ReadString(j, "op", op, true)) return false;
        if (op == "get") row.op = Op::Get;
        else if (op == "set") row.op = Op::Set;
        else if (op == "load") row.op = Op::Load;
        else return Fail(".op", "unknown op '" + op + "' (get, set or load)");
        return true;
    }

    bool ReadId(const json& j, FloorRow& row) {
        std::string id;
        if (!ReadString(j, "id", id, true)) return false;
        uint32_t number = 0;
        // A load row is named by group, so its id goes to row.group: "0x03" gives 3 and "frame"
        // gives kFrameGroup. The two-digit limit applies to groups, eight digits to items.
        if (row.op == Op::Load) {
            if (id == "frame") {
                row.group = kFrameGroup;
                return true;
            }
            if (!ParseHexId(id, 2, number)) return Fail(".id", "a load row's id is a group (0x03) or frame: '" + id + "'");
            row.group = static_cast<int>(number);
            return true;
        }
        if (!ParseHexId(id, 8, number)) return Fail(".id", "an item id is 0x and up to 8 hex digits: '" + id + "'");
        row.id = number;
        return true;
    }

    // A number, or a string in decimal or 0x hex; either fits 32 bits as the host's word.
    bool ReadValue(const json& j, FloorRow& row) {
        if (!j.contains("value")) return true;
        if (row.op != Op::Set) return Fail(".value", "only set rows carry a value");
        const json& v = j["value"];
        int64_t value = 0;
        // A JSON number must be an integer; 1.0 is parsed as floating point and refused. Hex has
        // no JSON number form, so it comes as a string.
        const bool ok = v.is_number_integer() ? (value = v.get<int64_t>(), value >= INT32_MIN && value <= UINT32_MAX)
                        : v.is_string()       ? host::ParseInteger(v.get<std::string>(), INT32_MIN, UINT32_MAX, value)
                                              : false;
        if (!ok) return Fail(".value", "value is not a 32-bit number: " + Shown(v));
        // Both spellings of a word end up the same: 4294967295 and -1 are each stored as -1.
        row.value = static_cast<int32_t>(static_cast<uint32_t>(value));
        return true;
    }

    bool ReadOperation(const json& j, FloorRow& row) {
        if (!j.contains("operation")) return true;
        if (row.op != Op::Set) return Fail(".operation", "only set rows carry an operation");
        const json& v = j["operation"];
        // The parser marks non-negative integers as unsigned, so -1, 2.0 and "2" all fail this
        // test before the range is looked at.
        if (!v.is_number_unsigned() || v.get<uint64_t>() > kLargestOperation)
            return Fail(".operation", "operation is 0 to 3: " + Shown(v));
        row.operation = v.get<uint32_t>();
        return true;
    }

    bool ReadSize(std::string_view text, FloorRow& row) {
        uint32_t size = 0;
        if (!host::ParseU32(text, size) || size == 0 || size > kLargestDataBlock)
            return Fail(".data", "a block size is 1 to 65536 bytes: '" + std::string(text) + "'");
        row.dataSize = size;
        return true;
    }

    // An absent field leaves the row's default data form. The prefix picks the others: get rows
    // may use buf: or hex:, set rows also get:, and load rows none.
    bool ReadData(const json& j, FloorRow& row) {
        if (!j.contains("data")) return true;
        std::string data;
        if (!ReadString(j, "data", data, true)) return false;
        const std::string_view text = data;
        if (row.op == Op::Load) return Fail(".data", "a load row hands no data");
        if (text.starts_with("buf:")) {
            row.data = DataForm::Buffer;
            return ReadSize(text.substr(4), row);
        }
        if (text.starts_with("get:")) {
            if (row.op != Op::Set) return Fail(".data", "get:N is a set row's data (the preceding GetItem's block)");
            row.data = DataForm::FromGet;
            return ReadSize(text.substr(4), row);
        }
        if (text.starts_with("hex:")) {
            const std::string_view hex = text.substr(4);
            if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > kLargestDataBlock)
                return Fail(".data", "hex: needs an even number of hex digits, at least two");
            for (size_t i = 0; i < hex.size(); i += 2) {
                uint32_t byte = 0;
                // Each pair gets a 0x prefix so that it is read as hex: "10" becomes the byte 16.
                // Pairs are taken from the left, so "hex:10ff" gives 16 and 255 and a dataSize of
                // 2.
                if (!host::ParseU32("0x" + std::string(hex.substr(i, 2)), byte)) return Fail(".data", "hex: holds a non-hex digit");
                row.bytes.push_back(static_cast<uint8_t>(byte));
            }
            row.data = DataForm::Bytes;
            row.dataSize = static_cast<uint32_t>(row.bytes.size());
            return true;
        }
        return Fail(".data", "unknown data form '" + data + "' (buf:N, get:N or hex:...)");
    }

    bool ReadCount(const json& j, std::string_view field, uint64_t& out) {
        const std::string key(field);
        // An absent counter is no error and keeps the row's default, so a table needs to list only
        // the counters that matter to the row.
        if (!j.contains(key)) return true;
        if (!j[key].is_number_unsigned()) return Fail("." + key, "is not a count: " + Shown(j[key]));
        out = j[key].get<uint64_t>();
        return true;
    }

    // Every counter but the SMBus transactions, which come by kind.
    bool ReadCounts(const json& j, FloorRow& row) {
        // The smbus column has to be left out, because its value is an object and ReadCount would
        // reject it as not a count.
        for (size_t i = 0; i < kCounterColumnCount; ++i)
            if (kCounterColumns[i].column != kSmbusColumn && !ReadCount(j, kCounterColumns[i].column, row.counters[i]))
                return false;
        return true;
    }

    bool ReadSmbus(const json& j, FloorRow& row) {
        if (!j.contains(kSmbusColumn)) return true;
        const json& bus = j[std::string(kSmbusColumn)];
        if (!bus.is_object()) return Fail(".smbus", "is the transactions by kind ({\"byte_read\": 1}): " + Shown(bus));
        // Each kind's count goes to the slot given by its SmbusKind value; kinds not listed keep
        // their default. The sum over all kinds is formed later, in Read.
        for (const auto& [kind, count] : bus.items()) {
            const std::optional<SmbusKind> named = SmbusKindNamed(kind);
            if (!named) return Fail(".smbus." + kind, "unknown transaction kind");
            if (!count.is_number_unsigned()) return Fail(".smbus." + kind, "is not a count: " + Shown(count));
            row.smbus[static_cast<size_t>(*named)] = count.get<uint64_t>();
        }
        return true;
    }

    bool ReadBoardUs(const json& j, FloorRow& row) {
        if (!j.contains("board_us")) return true;
        const json& v = j["board_us"];
        // Integers and fractions are both accepted. The figure stands for the time besides the
        // SMBus transactions, since Read adds their time on top.
        if (!v.is_number() || v.get<double>() < 0) return Fail(".board_us", "is not a time in microseconds: " + Shown(v));
        row.boardUs = v.get<double>();
        return true;
    }

    bool ReadWhy(const json& j, FloorRow& row) {
        // The reason is required, and an empty string is refused as well, so every row that
        // reaches the table has one.
        if (!ReadString(j, "why", row.why, true)) return false;
        if (row.why.empty()) return Fail(".why", "is empty");
        return true;
    }

    const std::string& file_;
    std::string path_;
    FloorTable& table_;
};

// Data, counters and board time are not in the key, so two rows that differ only in those are
// still duplicates. It must be made from the parsed row, where different spellings of an id or
// value have already become one.
std::string DuplicateKey(const FloorRow& row) {
    return RowIdText(row) + "," + OpName(row.op) + "," + std::to_string(row.value) + "," +
           std::to_string(row.operation);
}

}  // namespace

void ReadFloorText(const std::string& file, std::string_view text, FloorTable& table) {
    json doc;
    // Text that does not parse gives one error for the whole file and no rows; this includes an
    // empty file.
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        table.errors.push_back(file + ": not JSON: " + e.what());
        return;
    }
    if (!doc.is_object() || !doc.contains("sections") || !doc["sections"].is_array()) {
        table.errors.push_back(file + ": a floor table is an object with a \"sections\" array");
        return;
    }
    const json& sections = doc["sections"];
    // A malformed section is reported and passed over while the others are still read. Indices in
    // the paths start at 0, so the second row of the first section is "sections[0].rows[1]". Other
    // members of the document or a section are not looked at.
    for (size_t s = 0; s < sections.size(); ++s) {
        const std::string section = "sections[" + std::to_string(s) + "]";
        if (!sections[s].is_object() || !sections[s].contains("rows") || !sections[s]["rows"].is_array()) {
            table.errors.push_back(file + ":" + section + ": a section is an object with a \"rows\" array");
            continue;
        }
        const json& rows = sections[s]["rows"];
        for (size_t r = 0; r < rows.size(); ++r)
            RowReader(file, section + ".rows[" + std::to_string(r) + "]", table).Read(rows[r]);
    }
}

void CheckDuplicates(FloorTable& table) {
    // The stored pointers stay valid because the loop adds only to table.errors, not to
    // table.rows. Each key keeps its first row, so later repeats all refer back to that one and
    // remain in the table.
    std::vector<std::pair<std::string, const FloorRow*>> seen;
    for (const FloorRow& row : table.rows) {
        const std::string key = DuplicateKey(row);
        const auto earlier = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == key; });
        if (earlier != seen.end())
            table.errors.push_back(row.Where() + ": repeats the row at " + earlier->second->Where() + " (" + key + ")");
        else
            seen.emplace_back(key, &row);
    }
}

FloorTable LoadFloorFolder(const std::string& folder) {
    FloorTable table;
    std::vector<std::filesystem::path> files;
    // The error code makes an unreadable folder an entry in `errors`; without it the iterator's
    // constructor would throw.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        table.errors.push_back(folder + ": cannot read the folder: " + ec.message());
        return table;
    }
    // Directory order is unspecified, so the paths are sorted to give the same row order, and the
    // same choice of repeated row, on each run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            table.errors.push_back(path.filename().string() + ": cannot read the file");
            continue;
        }
        ReadFloorText(path.filename().string(), text.str(), table);
    }
    // Runs over the combined table, so a row in one file that repeats a row in another is found
    // too.
    CheckDuplicates(table);
    return table;
}

}  // namespace item_costs
