/*
 * Reads the simulated board's counters, its virtual time and the process's CPU time as one
 * reading, and turns two readings into the cost between them. A CommandStats takes three such
 * readings, and each part of a report is computed from a pair of them only when Json or Text asks.
 * The marks must therefore be set in the order start, loaded, done before reporting, since a
 * difference that runs backwards comes out as zero.
 */
#include "host/common/command_stats.h"

#include <algorithm>
#include <cstdio>

#include "sim/control.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <time.h>
#endif

namespace host {

uint64_t ProcessCpuTimeUs() {
#if defined(_WIN32)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    // The high half is widened to 64 bits before the shift; shifted as 32 bits it would be lost.
    const auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10;  // 100 ns units
#else
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<uint64_t>(t.tv_sec) * 1000000 + static_cast<uint64_t>(t.tv_nsec) / 1000;
#endif
}

CostReading ReadCost() {
    CostReading r;
    const uint32_t n = SimCounterCount();
    r.counters.reserve(n);
    for (uint32_t c = 0; c < n; ++c) r.counters.push_back(SimCounterValue(c));
    r.boardTimeUs = SimVirtualTimeUs();
    // Read last, so the CPU time spent gathering the counters falls to the part that ends at this
    // mark.
    r.cpuTimeUs = ProcessCpuTimeUs();
    return r;
}

Cost CostBetween(const CostReading& from, const CostReading& to) {
    Cost cost;
    // A mark never set has an empty counter list, so no counter is compared with it.
    const size_t n = std::min(from.counters.size(), to.counters.size());
    for (size_t c = 0; c < n; ++c) {
        // The board's counters only grow; a board reset between the marks would show as no cost.
        if (to.counters[c] <= from.counters[c]) continue;
        const char* name = SimCounterName(static_cast<uint32_t>(c));
        cost.counters.emplace_back(name ? name : "counter " + std::to_string(c), to.counters[c] - from.counters[c]);
    }
    cost.boardTimeUs = to.boardTimeUs > from.boardTimeUs ? to.boardTimeUs - from.boardTimeUs : 0;
    cost.cpuTimeUs = to.cpuTimeUs > from.cpuTimeUs ? to.cpuTimeUs - from.cpuTimeUs : 0;
    return cost;
}

std::string MillisecondsText(uint64_t us) {
    char text[32];
    // The remainder is padded to three digits: 17200 gives "17.200" and 5 gives "0.005".
    std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(us / 1000),
                  static_cast<unsigned long long>(us % 1000));
    return text;
}

namespace {

nlohmann::ordered_json CostJson(const Cost& cost) {
    nlohmann::ordered_json j;
    // Set as an object first, so a cost in which no counter moved is written as {} and not as
    // null.
    j["counters"] = nlohmann::ordered_json::object();
    for (const auto& [name, n] : cost.counters) j["counters"][name] = n;
    j["boardTimeUs"] = cost.boardTimeUs;
    j["cpuTimeUs"] = cost.cpuTimeUs;
    return j;
}

uint64_t CounterIn(const Cost& cost, const std::string& name) {
    for (const auto& [n, value] : cost.counters)
        if (n == name) return value;
    // CostBetween leaves out counters that stood still, so a missing name means zero.
    return 0;
}

std::string Padded(const std::string& s, size_t width, bool right) {
    // The size is compared first because the unsigned subtraction would wrap for a text wider than
    // the column.
    const std::string pad(s.size() < width ? width - s.size() : 0, ' ');
    return right ? pad + s : s + pad;
}

}  // namespace

nlohmann::ordered_json CommandStats::Json() const {
    nlohmann::ordered_json j;
    j["load"] = CostJson(Load());
    j["command"] = CostJson(Command());
    j["total"] = CostJson(Total());
    return j;
}

std::string CommandStats::Text() const {
    const Cost parts[] = {Load(), Command(), Total()};
    struct Row {
        std::string label;
        std::string cells[3];
    };
    std::vector<Row> rows;
    rows.push_back({"stats", {"load", "command", "total"}});
    // Every counter moved in the total moved in one part at least; the total keeps the board's order.
    for (const auto& [name, n] : parts[2].counters)
        rows.push_back({"  " + name, {std::to_string(CounterIn(parts[0], name)),
                                      std::to_string(CounterIn(parts[1], name)), std::to_string(n)}});
    Row board{"  board time ms", {}}, cpu{"  host CPU time ms", {}};
    for (int i = 0; i < 3; ++i) {
        board.cells[i] = MillisecondsText(parts[i].boardTimeUs);
        cpu.cells[i] = MillisecondsText(parts[i].cpuTimeUs);
    }
    rows.push_back(board);
    rows.push_back(cpu);

    // Widths are taken over every row, headings and times included, before the first line is put
    // together; one cell width serves all three columns.
    size_t labelWidth = 0, cellWidth = 0;
    for (const Row& r : rows) {
        labelWidth = std::max(labelWidth, r.label.size());
        for (const std::string& c : r.cells) cellWidth = std::max(cellWidth, c.size());
    }
    std::string text;
    for (const Row& r : rows) {
        text += Padded(r.label, labelWidth, false);
        for (const std::string& c : r.cells) text += "  " + Padded(c, cellWidth, true);
        text += "\n";
    }
    return text;
}

}  // namespace host
