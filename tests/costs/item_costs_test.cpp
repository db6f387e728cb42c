// Every floor row measured on the simulated board against its floor: each
// counter exactly, board time at most 5 % above; the whole load against the
// sum of the load rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bench/item_costs/cost_report.h"
#include "bench/item_costs/cost_run.h"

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

std::string RowTestName(const ::testing::TestParamInfo<FloorRow>& info) {
    std::string name = item_costs::RowIdText(info.param) + "_" + item_costs::OpName(info.param.op);
    if (info.param.op == item_costs::Op::Set)
        name += "_v" + std::to_string(static_cast<uint32_t>(info.param.value)) + "_op" +
                std::to_string(info.param.operation);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// What the floor says beside what was measured, for a failure's message.
std::string Account(const item_costs::RowVerdict& verdict) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    item_costs::PrintRowLine(out, verdict, "");
    std::fclose(out);
    std::string account(text, size);
    std::free(text);
    return account + "  floor from " + verdict.row->Where() + ": " + verdict.row->why;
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
    EXPECT_TRUE(verdict.countsMatch) << Account(verdict);
    EXPECT_TRUE(verdict.boardWithin) << Account(verdict);
}
INSTANTIATE_TEST_SUITE_P(item_costs, Row, ::testing::ValuesIn(ItemRows()), RowTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Row);

// The load's parts that need a row: the frame and each group whose chain creates items.
constexpr int kLoadParts[] = {item_costs::kFrameGroup, 0x00, 0x03, 0x04, 0x06, 0x09, 0x0B, 0x0E, 0x10, 0x11, 0x13};

TEST(item_costs, WholeLoadMeetsTheSumOfTheLoadRows) {
    std::vector<const FloorRow*> loadRows;
    for (const FloorRow& row : Floors().rows)
        if (row.op == item_costs::Op::Load) loadRows.push_back(&row);
    std::string missing;
    for (int part : kLoadParts)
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
    EXPECT_TRUE(verdict.countsMatch) << Account(verdict);
    EXPECT_TRUE(verdict.boardWithin) << Account(verdict);
}

// Not yet a failure while the floor tables are being written: lists what is missing.
TEST(item_costs, RegisteredItemsWithoutFloorRows) {
    test_support::PluginHost host(TUNELINK_PATH);
    ASSERT_TRUE(host.Start(item_costs::kDefaultBoard)) << host.Error();
    const auto missing = item_costs::MissingRows(host.Items(), Floors().rows);
    for (const item_costs::MissingRow& m : missing)
        std::printf("no %s row: 0x%08X %s\n", item_costs::OpName(m.op), m.id, m.name.c_str());
    std::printf("%zu of %zu registered operations have no floor row\n", missing.size(), 2 * host.Items().size());
    for (const FloorRow* row : item_costs::RowsOfUnregisteredItems(host.Items(), Floors().rows))
        ADD_FAILURE() << row->Where() << ": " << item_costs::RowIdText(*row) << " is not registered on the default board";
}

}  // namespace
