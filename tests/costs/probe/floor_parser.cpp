/*
 * Turns a folder of comma-separated floor tables into FloorRows, and rows back into the text forms
 * the tables use. LoadFloorFolder takes the files in sorted order and hands each text to
 * ParseFloorText, which gives every line that is not blank, a comment or the header to a
 * RowReader. A RowReader adds either one complete row or one error to the shared FloorTable, so a
 * bad line does not stop the rest. The duplicate check comes last because it compares rows across
 * files.
 */
#include "tests/costs/probe/floor_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace item_costs {

namespace {

constexpr size_t kColumnCount = 17;  // id .. board_us, then why
constexpr size_t kFirstCounterColumn = 5;
// With the header's ten counters, board_us falls at index 15 and why at 16, the index Read uses
// directly. A new counter column shifts both, so the column count and that index must change with
// it.
constexpr size_t kBoardUsColumn = kFirstCounterColumn + kCounterColumnCount;
constexpr uint32_t kLargestOperation = 3;           // OP_STORE | OP_APPLY
constexpr uint32_t kLargestDataBlock = 64 * 1024;   // no item exchanges a larger block

// The carriage return is dropped only at the end, where a CRLF line leaves it after the split at
// the newline. The result is a view into the caller's text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The first 16 columns split at commas; everything after the 16th comma is the why.
std::vector<std::string_view> SplitColumns(std::string_view line) {
    std::vector<std::string_view> columns;
    // Stopping one column short keeps commas in the why text. A line with too few commas ends the
    // loop early and yields fewer columns, which Read reports with the number found.
    while (columns.size() + 1 < kColumnCount) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) break;
        columns.push_back(Trim(line.substr(0, comma)));
        line.remove_prefix(comma + 1);
    }
    columns.push_back(Trim(line));
    return columns;
}

// Succeeds only if the whole text is digits of the base: from_chars stops at the first other
// character, so "12x" fails the end check. `out` may already hold 12 by then, so callers must not
// use it after a failure.
bool ParseUnsigned(std::string_view text, uint64_t& out, int base = 10) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Decimal (optionally negative) or 0x hex; the result must fit 32 bits as the host's word.
bool ParseWord(std::string_view text, int64_t& out) {
    uint64_t magnitude = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (!ParseUnsigned(text.substr(2), magnitude, 16) || magnitude > 0xFFFFFFFFu) return false;
        out = static_cast<int64_t>(magnitude);
        return true;
    }
    const bool negative = !text.empty() && text[0] == '-';
    if (!ParseUnsigned(negative ? text.substr(1) : text, magnitude, 10)) return false;
    // The limits differ by sign: -2147483648 is the lowest negative accepted, while positive
    // numbers run to 4294967295, the full unsigned word.
    if (negative ? magnitude > 0x80000000u : magnitude > 0xFFFFFFFFu) return false;
    out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// The digit limit counts leading zeros too: with maxDigits 2, "0x03" is accepted and "0x003" is
// not.
bool ParseHexId(std::string_view text, uint64_t& out, size_t maxDigits) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    text.remove_prefix(2);
    return text.size() <= maxDigits && ParseUnsigned(text, out, 16);
}

bool ParseBoardUs(std::string_view text, double& out) {
    // from_chars for doubles also takes a minus sign, exponents, "inf" and "nan"; the character
    // filter keeps those out. "1.2.3" passes the filter but fails below, since parsing stops after
    // "1.2".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Reads one line into one row. It keeps references to the file name and the table, so it must not
// outlive either; ParseFloorText makes a fresh one for each line.
class RowReader {
public:
    RowReader(const std::string& file, int line, FloorTable& table) : file_(file), line_(line), table_(table) {}

    void Read(std::string_view text) {
        const std::vector<std::string_view> c = SplitColumns(text);
        if (c.size() != kColumnCount) {
            Fail("expected 17 columns, found " + std::to_string(c.size()));
            return;
        }
        FloorRow row;
        row.file = file_;
        row.line = line_;
        // The op is read first, although it is the second column, because the id, value, operation
        // and data checks all depend on it. The chain stops at the first failure, so a line gives
        // at most one error.
        if (!ReadOp(c[1], row) || !ReadId(c[0], row) || !ReadValue(c[2], row) || !ReadOperation(c[3], row) ||
            !ReadData(c[4], row))
            return;
        for (size_t i = 0; i < kCounterColumnCount; ++i)
            if (!ParseUnsigned(c[kFirstCounterColumn + i], row.counters[i])) {
                Fail(std::string(kCounterColumns[i].column) + " is not a count: '" +
                     std::string(c[kFirstCounterColumn + i]) + "'");
                return;
            }
        if (!ParseBoardUs(c[kBoardUsColumn], row.boardUs)) {
            Fail("board_us is not a time in microseconds: '" + std::string(c[kBoardUsColumn]) + "'");
            return;
        }
        if (c[16].empty()) {
            Fail("the why column is empty");
            return;
        }
        row.why = std::string(c[16]);
        // The row joins the table only here, after every column has passed, so a rejected line
        // leaves no partial row behind.
        table_.rows.push_back(std::move(row));
    }

private:
    // Returns false so that a reader can report and give up in one statement.
    bool Fail(const std::string& what) {
        table_.errors.push_back(file_ + ":" + std::to_string(line_) + ": " + what);
        return false;
    }

    bool ReadOp(std::string_view text, FloorRow& row) {
        if (text == "get") row.op = Op::Get;
        else if (text == "set") row.op = Op::Set;
        else if (text == "load") row.op = Op::Load;
        else return Fail("unknown op '" + std::string(text) + "' (get, set or load)");
        return true;
    }

    bool ReadId(std::string_view text, FloorRow& row) {
        uint64_t id = 0;
        // For a load row the id column names a group: "0x03" sets group 3 and "frame" sets
        // kFrameGroup. row.id then keeps its default.
        if (row.op == Op::Load) {
            if (text == "frame") {
                row.group = kFrameGroup;
                return true;
            }
            if (!ParseHexId(text, id, 2)) return Fail("a load row's id is a group (0x03) or frame: '" + std::string(text) + "'");
            row.group = static_cast<int>(id);
            return true;
        }
        if (!ParseHexId(text, id, 8)) return Fail("an item id is 0x and up to 8 hex digits: '" + std::string(text) + "'");
        row.id = static_cast<uint32_t>(id);
        return true;
    }

    bool ReadValue(std::string_view text, FloorRow& row) {
        if (text == "-") return true;
        if (row.op != Op::Set) return Fail("only set rows carry a value (get and load rows have -)");
        int64_t value = 0;
        if (!ParseWord(text, value)) return Fail("value is not a 32-bit number: '" + std::string(text) + "'");
        // Signed and unsigned spellings of one word meet here: 0xFFFFFFFF and -1 both become -1,
        // so rows that differ only in that spelling count as duplicates.
        row.value = static_cast<int32_t>(static_cast<uint32_t>(value));
        return true;
    }

    bool ReadOperation(std::string_view text, FloorRow& row) {
        if (text == "-") return true;
        if (row.op != Op::Set) return Fail("only set rows carry an operation (get and load rows have -)");
        uint64_t operation = 0;
        if (!ParseUnsigned(text, operation) || operation > kLargestOperation)
            return Fail("operation is 0 to 3 or -: '" + std::string(text) + "'");
        row.operation = static_cast<uint32_t>(operation);
        return true;
    }

    bool ReadSize(std::string_view text, FloorRow& row) {
        uint64_t size = 0;
        // The size is checked as a 64-bit number before it is narrowed; 4294967297 is refused
        // here, where an early cast would have made it 1.
        if (!ParseUnsigned(text, size) || size == 0 || size > kLargestDataBlock)
            return Fail("a block size is 1 to 65536 bytes: '" + std::string(text) + "'");
        row.dataSize = static_cast<uint32_t>(size);
        return true;
    }

    // The prefix picks the form. Get rows may use buf: or hex:, set rows also get:, and load rows
    // only "-".
    bool ReadData(std::string_view text, FloorRow& row) {
        if (text == "-") return true;
        if (row.op == Op::Load) return Fail("a load row hands no data (-)");
        if (text.starts_with("buf:")) {
            row.data = DataForm::Buffer;
            return ReadSize(text.substr(4), row);
        }
        if (text.starts_with("get:")) {
            if (row.op != Op::Set) return Fail("get:N is a set row's data (the preceding GetItem's block)");
            row.data = DataForm::FromGet;
            return ReadSize(text.substr(4), row);
        }
        if (text.starts_with("hex:")) {
            const std::string_view hex = text.substr(4);
            if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > kLargestDataBlock)
                return Fail("hex: needs an even number of hex digits, at least two");
            // Takes two digits per byte: "hex:0aFF" gives the bytes 10 and 255 and a dataSize of
            // 2. ParseUnsigned must use up both characters, so "0g" is refused.
            for (size_t i = 0; i < hex.size(); i += 2) {
                uint64_t byte = 0;
                if (!ParseUnsigned(hex.substr(i, 2), byte, 16)) return Fail("hex: holds a non-hex digit");
                row.bytes.push_back(static_cast<uint8_t>(byte));
            }
            row.data = DataForm::Bytes;
            row.dataSize = static_cast<uint32_t>(row.bytes.size());
            return true;
        }
        return Fail("unknown data form '" + std::string(text) + "' (-, buf:N, get:N or hex:...)");
    }

    const std::string& file_;
    int line_;
    FloorTable& table_;
};

// The key is built from parsed values, so 0x12 and 0x00000012 give the same one. The data column
// is not part of it: two rows that differ only in data are duplicates.
std::string DuplicateKey(const FloorRow& row) {
    return RowIdText(row) + "," + OpName(row.op) + "," + std::to_string(row.value) + "," +
           std::to_string(row.operation);
}

}  // namespace

void ParseFloorText(const std::string& file, std::string_view text, FloorTable& table) {
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line without a newline has no `end`, so the whole remainder is consumed and the
        // loop finishes.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank, comment and header lines are skipped, so errors give the line's
        // true position in the file.
        ++lineNumber;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        // The header is skipped wherever it appears, but only when it matches exactly. One with
        // other spacing or names is read as a row and reported.
        if (line == kFloorHeader) continue;
        RowReader(file, lineNumber, table).Read(line);
    }
}

void CheckDuplicates(FloorTable& table) {
    // `seen` points into table.rows, which must not grow during the loop; only the errors do. Only
    // the first row with a key is stored, so a third repeat also names the first. Repeated rows
    // stay in the table.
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
    // With an error code, a folder that cannot be opened gives an empty iteration and an entry in
    // `errors` instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".csv") files.push_back(entry.path());
    if (ec) {
        table.errors.push_back(folder + ": cannot read the folder: " + ec.message());
        return table;
    }
    // Directory order is unspecified. Sorting fixes the row order, and with it which row of a
    // duplicate pair is called the repeat.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // This catches a file that did not open. An empty file sets the fail state on `text`, not
        // on `in`, so it passes as a table without rows.
        if (!in) {
            table.errors.push_back(path.filename().string() + ": cannot read the file");
            continue;
        }
        ParseFloorText(path.filename().string(), text.str(), table);
    }
    CheckDuplicates(table);
    return table;
}

const char* OpName(Op op) {
    switch (op) {
        case Op::Get: return "get";
        case Op::Set: return "set";
        case Op::Load: return "load";
    }
    return "?";
}

// Hex ids are zero-padded and upper case, so 0x1f comes back as 0x0000001F. The frame and all
// groups are words and must be tested before the hex form.
std::string RowIdText(const FloorRow& row) {
    char text[16];
    if (row.op == Op::Load) {
        if (row.group == kFrameGroup) return "frame";
        if (row.group == kAllGroups) return "all";
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(row.group));
    } else {
        std::snprintf(text, sizeof text, "0x%08X", row.id);
    }
    return text;
}

// Writes the syntax that ReadData accepts: the bytes 10 and 255 give "hex:0AFF".
std::string DataText(const FloorRow& row) {
    switch (row.data) {
        case DataForm::None: return "-";
        case DataForm::Buffer: return "buf:" + std::to_string(row.dataSize);
        case DataForm::FromGet: return "get:" + std::to_string(row.dataSize);
        case DataForm::Bytes: {
            std::string text = "hex:";
            char byte[3];
            for (uint8_t b : row.bytes) {
                std::snprintf(byte, sizeof byte, "%02X", b);
                text += byte;
            }
            return text;
        }
    }
    return "?";
}

}  // namespace item_costs
