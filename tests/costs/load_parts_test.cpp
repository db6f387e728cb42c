// Each load row against its part of the load, measured with the item
// libraries linked in (frame discovery first, then the chains in order).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/costs/probe/cost_report.h"
#include "tests/costs/probe/floor_reader.h"
#include "tests/costs/probe/load_parts.h"
#include "tests/costs/row_account.h"

namespace {

using item_costs::FloorRow;

// Runs while the test parameters are being generated and returns copies, as the table it reads
// lives only as long as the loop. Errors in the table are not looked at here.
std::vector<FloorRow> LoadRows() {
    std::vector<FloorRow> rows;
    for (const FloorRow& row : item_costs::LoadFloorFolder(ITEM_FLOOR_FOLDER).rows)
        if (row.op == item_costs::Op::Load) rows.push_back(row);
    return rows;
}

// Test names may hold only letters, digits and underscores, so other characters are replaced. The
// cast is needed because isalnum is undefined for negative char values.
std::string PartTestName(const ::testing::TestParamInfo<FloorRow>& info) {
    std::string name = item_costs::RowIdText(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class LoadPart : public ::testing::TestWithParam<FloorRow> {};

TEST_P(LoadPart, MeetsItsFloor) {
    const FloorRow& row = GetParam();
    const std::vector<item_costs::LoadPart> parts = item_costs::MeasureLoadParts();
    // An empty result means the load had already happened in this process and can no longer be
    // measured in parts.
    ASSERT_FALSE(parts.empty()) << "the load ran already in this process";
    const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.group == row.group; });
    // Fatal, since the sample is read through this iterator next.
    ASSERT_NE(part, parts.end()) << row.Where() << ": no chain of group " << item_costs::RowIdText(row);
    const item_costs::RowVerdict verdict = item_costs::Judge(row, part->sample);
    EXPECT_TRUE(verdict.countsMatch) << item_costs::Account(verdict);
    EXPECT_TRUE(verdict.boardWithin) << item_costs::Account(verdict);
}
INSTANTIATE_TEST_SUITE_P(item_costs, LoadPart, ::testing::ValuesIn(LoadRows()), PartTestName);
// Without load rows there are no parameters, which GoogleTest would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LoadPart);

}  // namespace
