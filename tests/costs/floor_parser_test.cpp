// The floor reader: a malformed row is an error naming its file and line and
// stays out of the rows; good rows carry every field as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/costs/probe/cost_verdict.h"
#include "tests/costs/probe/floor_parser.h"

namespace {

using item_costs::DataForm;
using item_costs::FloorTable;
using item_costs::Op;

// The function-local static reads the fixture folder on the first call and keeps the table for the
// rest of the process, so the tests that use it check the errors and the rows of one and the same
// load. It is handed out const because those tests share it.
const FloorTable& Fixture() {
    static const FloorTable table = item_costs::LoadFloorFolder(COST_FIXTURES);
    return table;
}

// The size check and the loop work together: sixteen distinct line prefixes each have to be found,
// and there may be sixteen errors in total, so a second error for one line or an error for a good
// line fails the test.
TEST(item_costs_floor_reader, ReportsEachMalformedRowWithItsFileAndLine) {
    struct Expected {
        int line;
        const char* what;
    };
    const Expected kErrors[] = {
        {6, "unknown op 'fetch'"},
        {7, "expected 17 columns, found 16"},
        {8, "unknown data form 'rom:4'"},
        {9, "get:N is a set row's data"},
        {10, "operation is 0 to 3"},
        {11, "smbus is not a count: 'x'"},
        {12, "hex: needs an even number of hex digits"},
        {13, "a block size is 1 to 65536 bytes"},
        {14, "repeats the row at malformed.csv:4"},
        {15, "an item id is 0x and up to 8 hex digits"},
        {16, "a load row's id is a group"},
        {17, "a load row hands no data"},
        {18, "only set rows carry a value"},
        {19, "board_us is not a time in microseconds: '-3'"},
        {21, "value is not a 32-bit number"},
        {22, "the why column is empty"},
    };
    const std::vector<std::string>& errors = Fixture().errors;
    EXPECT_EQ(errors.size(), std::size(kErrors));
    for (const Expected& e : kErrors) {
        const std::string where = "malformed.csv:" + std::to_string(e.line) + ": ";
        const auto found = std::find_if(errors.begin(), errors.end(),
                                        [&](const std::string& error) { return error.rfind(where, 0) == 0; });
        // Fatal, because the next check dereferences the iterator.
        ASSERT_NE(found, errors.end()) << "no error at " << where;
        EXPECT_NE(found->find(e.what), std::string::npos) << *found;
    }
}

TEST(item_costs_floor_reader, KeepsTheGoodRowsWithEveryField) {
    const auto& rows = Fixture().rows;
    // Lines 4, 5, 14 and 20 parse; line 14 is reported as a repeat of line 4.
    ASSERT_EQ(rows.size(), 4u);
    // The size assertion above has to stop the test first, or the fixed subscripts from here on
    // could run past the end.
    const item_costs::FloorRow& get = rows[0];
    EXPECT_EQ(get.line, 4);
    EXPECT_EQ(get.op, Op::Get);
    EXPECT_EQ(get.id, 0x03000A12u);
    EXPECT_EQ(get.data, DataForm::None);
    // The counters are addressed by column position here, so a change in the column order moves
    // these subscripts; the streamed names tell which column was meant.
    EXPECT_EQ(get.counters[5], 1u) << "msr_read";
    EXPECT_EQ(get.boardUs, 2.0);
    EXPECT_EQ(get.why, "one MSR read, of the ratio limit register") << "the why keeps its commas";

    const item_costs::FloorRow& set = rows[1];
    EXPECT_EQ(set.op, Op::Set);
    EXPECT_EQ(set.value, -9);
    EXPECT_EQ(set.operation, 3u);
    EXPECT_EQ(set.data, DataForm::Bytes);
    EXPECT_EQ(set.bytes, (std::vector<uint8_t>{0x00, 0x11, 0xAA}));
    // The size comes from the bytes themselves: three bytes, so 3.
    EXPECT_EQ(set.dataSize, 3u);
    EXPECT_EQ(set.counters[0], 1u) << "smi";
    EXPECT_EQ(set.counters[7], 2u) << "map";
    EXPECT_EQ(set.boardUs, 26.5);

    EXPECT_EQ(rows[2].data, DataForm::Buffer);
    EXPECT_EQ(rows[2].dataSize, 8u);
    EXPECT_EQ(rows[3].op, Op::Load);
    // The group and its text form are checked in both directions: the id column becomes
    // kFrameGroup, and RowIdText turns that back into "frame".
    EXPECT_EQ(rows[3].group, item_costs::kFrameGroup);
    EXPECT_EQ(item_costs::RowIdText(rows[3]), "frame");
}

TEST(item_costs_floor_reader, AMissingFolderIsAnError) {
    const FloorTable table = item_costs::LoadFloorFolder(COST_FIXTURES "/no-such-folder");
    ASSERT_EQ(table.errors.size(), 1u);
    EXPECT_NE(table.errors[0].find("cannot read the folder"), std::string::npos);
}

TEST(item_costs_verdict, RatiosOverAFloorOfZero) {
    struct Case {
        double measured, floor, ratio;
    };
    // A floor of zero cannot be divided by: 0 over 0 counts as met and gives 1.0, while 3 over 0
    // gives the marker kOver. The other quotients are exact in binary, so plain equality works.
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
    // Board time has an upper limit only: against a floor of 100, 105 still passes, 106 does not,
    // and 60 passes. Counts fail in both directions, 1 as well as 3 against a floor of 2.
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
