// How the cost tests name a floor row and tell what it measured.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/costs/probe/cost_report.h"

namespace item_costs {

// gtest prints a row parameter by where it stands, not as bytes.
inline void PrintTo(const FloorRow& row, std::ostream* os) { *os << row.Where(); }

// The row's printed line and its floor's place and reason, for a failure's message.
inline std::string Account(const RowVerdict& verdict) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    PrintRowLine(out, verdict, "");
    std::fclose(out);
    std::string account(text, size);
    std::free(text);
    return account + "  floor from " + verdict.row->Where() + ": " + verdict.row->why;
}

}  // namespace item_costs
