// The floor reader: a malformed row is an error naming its file and its place
// in the file and stays out of the rows; good rows carry every field as
// written, and a row's SMBus transactions add their port work and board time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/costs/probe/cost_verdict.h"
#include "tests/costs/probe/floor_reader.h"

namespace {

using item_costs::DataForm;
using item_costs::FloorTable;
using item_costs::Op;

// Loaded once, on first use, and shared read-only by the tests below. A reference into its rows or
// errors stays valid until the process ends, which is why the tests can bind to them directly.
const FloorTable& Fixture() {
    static const FloorTable table = item_costs::LoadFloorFolder(COST_FIXTURES);
    return table;
}

// Finds a counter's subscript by its column name, so the expectations below do not depend on the
// column order. The name is wrapped in a std::string to compare the text and not the pointers.
size_t Column(const char* name) {
    for (size_t i = 0; i < item_costs::kCounterColumnCount; ++i)
        if (std::string(item_costs::kCounterColumns[i].column) == name) return i;
    // A non-fatal failure, since the fatal assertions only work in functions that return void. The
    // 0 returned afterwards is a usable subscript, so the calling test runs on but is already
    // marked as failed.
    ADD_FAILURE() << "no counter " << name;
    return 0;
}

// An error begins with the path to the faulty spot, counted from 0: file, section, row and, where
// one field is to blame, that field. Faults of a wider scope have a shorter path: the repeated row
// 10 names no field, section 1 no row, and a file that is not JSON only itself.
TEST(item_costs_floor_reader, ReportsEachMalformedRowWithItsFileAndPlace) {
    struct Expected {
        const char* where;
        const char* what;
    };
    // Several entries sit right at a limit. 4294967296 is 2 to the power of 32, one more than 32
    // bits can hold, and "0x1g" starts as a valid hex number but does not end as one. Counts
    // refuse a negative number (-1), a fraction (1.5) and text ("x") alike. Row 10 appears here
    // and among the good rows, because a repeat is reported without being dropped.
    const Expected kErrors[] = {
        {"malformed.json:sections[0].rows[2].op: ", "unknown op 'fetch'"},
        {"malformed.json:sections[0].rows[3].why: ", "missing"},
        {"malformed.json:sections[0].rows[4].data: ", "unknown data form 'rom:4'"},
        {"malformed.json:sections[0].rows[5].data: ", "get:N is a set row's data"},
        {"malformed.json:sections[0].rows[6].operation: ", "operation is 0 to 3: 7"},
        {"malformed.json:sections[0].rows[7].smi: ", "is not a count: \"x\""},
        {"malformed.json:sections[0].rows[8].data: ", "hex: needs an even number of hex digits"},
        {"malformed.json:sections[0].rows[9].data: ", "a block size is 1 to 65536 bytes"},
        {"malformed.json:sections[0].rows[10]: ", "repeats the row at malformed.json:sections[0].rows[0]"},
        {"malformed.json:sections[0].rows[11].id: ", "an item id is 0x and up to 8 hex digits"},
        {"malformed.json:sections[0].rows[12].id: ", "a load row's id is a group"},
        {"malformed.json:sections[0].rows[13].data: ", "a load row hands no data"},
        {"malformed.json:sections[0].rows[14].value: ", "only set rows carry a value"},
        {"malformed.json:sections[0].rows[15].board_us: ", "is not a time in microseconds: -3"},
        {"malformed.json:sections[0].rows[17].value: ", "value is not a 32-bit number: 4294967296"},
        {"malformed.json:sections[0].rows[18].why: ", "is empty"},
        {"malformed.json:sections[0].rows[19].smbus_reads: ", "unknown field"},
        {"malformed.json:sections[0].rows[20].smbus.block_read: ", "unknown transaction kind"},
        {"malformed.json:sections[0].rows[23].value: ", "value is not a 32-bit number: \"0x1g\""},
        {"malformed.json:sections[0].rows[24].smbus.byte_read: ", "is not a count: -1"},
        {"malformed.json:sections[0].rows[25].map: ", "is not a count: 1.5"},
        {"malformed.json:sections[0].rows[26].smbus: ", "is the transactions by kind"},
        {"malformed.json:sections[1]: ", "a section is an object with a \"rows\" array"},
        {"not_json.json: ", "not JSON"},
    };
    const std::vector<std::string>& errors = Fixture().errors;
    // With 24 distinct places expected and 24 errors allowed, a row that reports two faults or a
    // good row that reports one breaks this count even if the loop finds all it looks for.
    EXPECT_EQ(errors.size(), std::size(kErrors));
    for (const Expected& e : kErrors) {
        // Only the start of the error is compared, because the text may name another place: the
        // message for row 10 also contains the path of row 0. The colon that ends the prefix keeps
        // "rows[10]: " from matching an error about one field of row 10.
        const auto found = std::find_if(errors.begin(), errors.end(),
                                        [&](const std::string& error) { return error.rfind(e.where, 0) == 0; });
        // Has to be fatal, as the iterator is dereferenced right after it.
        ASSERT_NE(found, errors.end()) << "no error at " << e.where;
        EXPECT_NE(found->find(e.what), std::string::npos) << *found;
    }
}

TEST(item_costs_floor_reader, KeepsTheGoodRowsWithEveryField) {
    const auto& rows = Fixture().rows;
    // Rows 0, 1, 10, 16, 21 and 22 read; row 10 is reported as a repeat of row 0.
    ASSERT_EQ(rows.size(), 6u);
    // Subscripts here count the rows that were kept, not those in the file: rows[2] is the file's
    // row 10, rows[3] its row 16, rows[4] its row 21 and rows[5] its row 22.
    const item_costs::FloorRow& get = rows[0];
    // A kept row describes its place in the same form the errors use, so a cost failure can be
    // traced to the table just like a malformed row.
    EXPECT_EQ(get.Where(), "malformed.json:sections[0].rows[0]");
    EXPECT_EQ(get.op, Op::Get);
    EXPECT_EQ(get.id, 0x03000A12u);
    EXPECT_EQ(get.data, DataForm::None);
    EXPECT_EQ(get.counters[Column("msr_read")], 1u);
    EXPECT_EQ(get.counters[Column("smi")], 0u) << "a count left out is 0";
    EXPECT_EQ(get.boardUs, 2.0);
    EXPECT_EQ(get.why, "one MSR read, of the ratio limit register");

    const item_costs::FloorRow& set = rows[1];
    EXPECT_EQ(set.op, Op::Set);
    EXPECT_EQ(set.value, -9);
    EXPECT_EQ(set.operation, 3u);
    EXPECT_EQ(set.data, DataForm::Bytes);
    EXPECT_EQ(set.bytes, (std::vector<uint8_t>{0x00, 0x11, 0xAA}));
    EXPECT_EQ(set.dataSize, 3u);
    EXPECT_EQ(set.counters[Column("smi")], 1u);
    EXPECT_EQ(set.counters[Column("map")], 2u);
    EXPECT_EQ(set.boardUs, 26.5);

    // This is the repeat of row 0. Its data form differs from that of row 0, which has none, so
    // the data is not part of what makes two rows the same.
    EXPECT_EQ(rows[2].data, DataForm::Buffer);
    EXPECT_EQ(rows[2].dataSize, 8u);
    EXPECT_EQ(rows[3].op, Op::Load);
    EXPECT_EQ(rows[3].group, item_costs::kFrameGroup);
    EXPECT_EQ(item_costs::RowIdText(rows[3]), "frame");
    // The largest value that 32 bits hold is accepted and read as a signed word, whereas one more,
    // 4294967296 in row 17, is an error.
    EXPECT_EQ(rows[5].value, -1) << "0xFFFFFFFF is the host's word -1";
    EXPECT_EQ(rows[5].operation, 0u);
}

// The row's own port work and board time plus each transaction's (one byte read, two byte
// writes); the smbus counter is their number.
TEST(item_costs_floor_reader, SmbusTransactionsAddTheirPortWorkAndBusTime) {
    const auto& rows = Fixture().rows;
    ASSERT_EQ(rows.size(), 6u);
    const item_costs::FloorRow& bus = rows[4];
    EXPECT_EQ(bus.Where(), "malformed.json:sections[0].rows[21]");
    // The expectations are built from the same per-transaction figures the reader is expected to
    // add, so they stay right when the cost of a transaction is changed.
    const item_costs::PortWork read = item_costs::SmbusTransactionWork(item_costs::SmbusKind::ByteRead);
    const item_costs::PortWork write = item_costs::SmbusTransactionWork(item_costs::SmbusKind::ByteWrite);
    EXPECT_EQ(bus.smbus[static_cast<size_t>(item_costs::SmbusKind::ByteRead)], 1u);
    EXPECT_EQ(bus.smbus[static_cast<size_t>(item_costs::SmbusKind::ByteWrite)], 2u);
    // One read and two writes make 3.
    EXPECT_EQ(bus.counters[Column("smbus")], 3u);
    // The leading 1 is the row's own port read. The port writes below have no such term, so they
    // come from the transactions alone.
    EXPECT_EQ(bus.counters[Column("port_read")], 1 + read.reads + 2 * write.reads);
    EXPECT_EQ(bus.counters[Column("port_write")], read.writes + 2 * write.writes);
    // Again a leading 1 for the row's own microsecond. The sum is cast because the row keeps its
    // board time as a floating-point number.
    EXPECT_EQ(bus.boardUs, static_cast<double>(1 + read.boardUs + 2 * write.boardUs));
    // Three transactions but a single lock: this counter does not grow with the number of
    // transactions.
    EXPECT_EQ(bus.counters[Column("lock")], 1u);
    EXPECT_EQ(bus.counters[Column("map")], 2u);
}

// A folder that cannot be read comes back as an ordinary table with one error in it, so a caller
// that looks only at the rows would not notice.
TEST(item_costs_floor_reader, AMissingFolderIsAnError) {
    const FloorTable table = item_costs::LoadFloorFolder(COST_FIXTURES "/no-such-folder");
    ASSERT_EQ(table.errors.size(), 1u);
    EXPECT_NE(table.errors[0].find("cannot read the folder"), std::string::npos);
}

TEST(item_costs_verdict, RatiosOverAFloorOfZero) {
    struct Case {
        double measured, floor, ratio;
    };
    // Zero over zero is a floor that was met, hence 1.0. A cost where the floor allows none has no
    // finite ratio and gets kOver, and a measurement of 0 against 2 gives 0.0.
    const Case kCases[] = {{0, 0, 1.0}, {3, 0, item_costs::kOver}, {0, 2, 0.0}, {3, 2, 1.5}, {2, 2, 1.0}};
    for (const Case& c : kCases)
        EXPECT_EQ(item_costs::CostRatio(c.measured, c.floor), c.ratio) << c.measured << "/" << c.floor;
}

TEST(item_costs_verdict, CountsMustMatchExactlyAndBoardTimeStayWithinFivePercent) {
    item_costs::FloorRow row;
    row.counters[0] = 2;  // smi
    row.boardUs = 100;
    struct Case {
        uint64_t smi, boardUs;
        bool countsMatch, boardWithin;
    };
    // The two results are independent of each other. The third case has the right count but is 1
    // us over the limit of 105, and the last two are within the time but one count too low or too
    // high.
    const Case kCases[] = {
        {2, 100, true, true}, {2, 105, true, true}, {2, 106, true, false}, {1, 60, false, true}, {3, 100, false, true},
    };
    for (const Case& c : kCases) {
        item_costs::CostSample sample;
        sample.measured = true;
        sample.counters[0] = c.smi;
        sample.boardUs = c.boardUs;
        const item_costs::RowVerdict v = item_costs::Judge(row, sample);
        EXPECT_EQ(v.countsMatch, c.countsMatch) << c.smi << " SMIs, " << c.boardUs << " us";
        EXPECT_EQ(v.boardWithin, c.boardWithin) << c.smi << " SMIs, " << c.boardUs << " us";
    }
}

}  // namespace
