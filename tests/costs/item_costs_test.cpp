// Every floor row measured on the simulated board against its floor: each
// counter exactly, board time at most 5 % above; the whole load against the
// sum of the load rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/costs/probe/cost_report.h"
#include "tests/costs/probe/cost_run.h"
#include "tests/costs/row_account.h"

namespace {

using item_costs::FloorRow;
using item_costs::FloorTable;

const FloorTable& Floors() {
    static const FloorTable table = item_costs::LoadFloorFolder(ITEM_FLOOR_FOLDER);
    return table;
}

std::vector<FloorRow> ItemRows() {
    std::vector<FloorRow> rows;
    for (const FloorRow& row : Floors().rows)
        if (row.op != item_costs::Op::Load) rows.push_back(row);
    return rows;
}

// The row's place for a row whose id, op, value and operation an earlier row already has.
std::string RepeatSuffix(const FloorRow& row) {
    for (const FloorRow& earlier : Floors().rows) {
        if (&earlier == &row || earlier.Where() == row.Where()) return "";
        if (earlier.op == row.op && earlier.id == row.id && earlier.value == row.value &&
            earlier.operation == row.operation)
            return "_" + row.Where();
    }
    return "";
}

std::string RowTestName(const ::testing::TestParamInfo<FloorRow>& info) {
    std::string name = item_costs::RowIdText(info.param) + "_" + item_costs::OpName(info.param.op);
    if (info.param.op == item_costs::Op::Set)
        name += "_v" + std::to_string(static_cast<uint32_t>(info.param.value)) + "_op" +
                std::to_string(info.param.operation);
    // A repeated row (reported by FloorTablesAreWellFormed) still needs a name of its own.
    if (info.param.data != item_costs::DataForm::None) name += "_" + item_costs::DataText(info.param).substr(0, 12);
    name += RepeatSuffix(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST(item_costs, FloorTablesAreWellFormed) {
    for (const std::string& error : Floors().errors) ADD_FAILURE() << error;
}

class Row : public ::testing::TestWithParam<FloorRow> {};

TEST_P(Row, MeetsItsFloor) {
    const FloorRow& row = GetParam();
    test_support::PluginHost host(TUNELINK_PATH);
    const item_costs::RowVerdict verdict = item_costs::Judge(row, item_costs::MeasureItemRow(host, row));
    ASSERT_TRUE(verdict.sample.measured) << row.Where() << ": " << verdict.sample.error;
    EXPECT_TRUE(verdict.countsMatch) << item_costs::Account(verdict);
    EXPECT_TRUE(verdict.boardWithin) << item_costs::Account(verdict);
}
INSTANTIATE_TEST_SUITE_P(item_costs, Row, ::testing::ValuesIn(ItemRows()), RowTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Row);

// The load's parts that need a row: the frame and each group the library registers items of, in the
// order it registers them.
std::vector<int> LoadParts() {
    std::vector<int> parts = {item_costs::kFrameGroup};
    test_support::PluginHost host(TUNELINK_PATH);
    if (!host.Start(item_costs::kDefaultBoard)) {
        ADD_FAILURE() << host.Error();
        return parts;
    }
    for (const test_support::RegisteredItem& item : host.Items()) {
        const int group = static_cast<int>(item.descriptor.id >> 24);
        if (std::find(parts.begin(), parts.end(), group) == parts.end()) parts.push_back(group);
    }
    return parts;
}

TEST(item_costs, WholeLoadMeetsTheSumOfTheLoadRows) {
    std::vector<const FloorRow*> loadRows;
    for (const FloorRow& row : Floors().rows)
        if (row.op == item_costs::Op::Load) loadRows.push_back(&row);
    const std::vector<int> parts = LoadParts();
    ASSERT_GT(parts.size(), 1u) << "the library registered nothing";
    std::string missing;
    for (int part : parts)
        if (std::none_of(loadRows.begin(), loadRows.end(), [&](const FloorRow* r) { return r->group == part; })) {
            FloorRow name;
            name.op = item_costs::Op::Load;
            name.group = part;
            missing += " " + item_costs::RowIdText(name);
        }
    // Compared only once every part has its row: a partial sum says nothing.
    if (!missing.empty()) GTEST_SKIP() << "no load row yet for" << missing;
    const FloorRow sum = item_costs::SumOfFloors(loadRows, "all load rows");
    test_support::PluginHost host(TUNELINK_PATH);
    const item_costs::RowVerdict verdict = item_costs::Judge(sum, item_costs::MeasureWholeLoad(host));
    ASSERT_TRUE(verdict.sample.measured) << verdict.sample.error;
    EXPECT_TRUE(verdict.countsMatch) << item_costs::Account(verdict);
    EXPECT_TRUE(verdict.boardWithin) << item_costs::Account(verdict);
}

// Not yet a failure while the floor tables are being written: lists what is missing.
// Every registered item's get and set has a floor, and no floor names an item the board does not offer.
TEST(item_costs, EveryRegisteredItemHasItsFloorRows) {
    test_support::PluginHost host(TUNELINK_PATH);
    ASSERT_TRUE(host.Start(item_costs::kDefaultBoard)) << host.Error();
    for (const item_costs::MissingRow& m : item_costs::MissingRows(host.Items(), Floors().rows))
        ADD_FAILURE() << "no " << item_costs::OpName(m.op) << " row for 0x" << std::hex << m.id << std::dec << " "
                      << m.name;
    for (const FloorRow* row : item_costs::RowsOfUnregisteredItems(host.Items(), Floors().rows))
        ADD_FAILURE() << row->Where() << ": " << item_costs::RowIdText(*row) << " is not registered on the default board";
}

}  // namespace
