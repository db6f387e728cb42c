// What a test reads back from the simulated board: its access counters, the
// fault kinds it can inject, BIOS variable fields and the debug trace.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/control.h"

namespace test_support {

// The board's counter of that name; a name the board does not count fails the test.
inline uint64_t Counter(const char* name) {
    const int counter = SimCounterByName(name);
    EXPECT_GE(counter, 0) << "the board has no counter " << name;
    return counter < 0 ? 0 : SimCounterValue(static_cast<uint32_t>(counter));
}

// Every counter's value, by counter number, to compare a span of work after the fact.
inline std::vector<uint64_t> CounterSnapshot() {
    std::vector<uint64_t> values(SimCounterCount());
    for (uint32_t c = 0; c < values.size(); ++c) values[c] = SimCounterValue(c);
    return values;
}

// The fault kind of that name; a kind the board does not know fails the test.
inline uint32_t FaultKind(const char* name) {
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (std::strcmp(SimFaultName(k), name) == 0) return k;
    ADD_FAILURE() << "the board has no fault kind " << name;
    return 0;
}

// A register of an SMBus device as it holds it, and set behind the libraries' back.
inline uint32_t Reg(uint8_t address, uint8_t reg) {
    uint32_t v = 0;
    EXPECT_EQ(SimSmbusPeek(address, reg, &v), 0) << std::hex << int{address} << " register " << int{reg};
    return v;
}
inline void Poke(uint8_t address, uint8_t reg, uint32_t v) {
    ASSERT_EQ(SimSmbusPoke(address, reg, v), 0) << std::hex << int{address} << " register " << int{reg};
}
inline uint64_t Transactions() { return Counter("smbus_transaction"); }

inline uint32_t Field(const char* variable, const char* guid, uint32_t offset, uint32_t size = 1) {
    uint32_t v = 0;
    EXPECT_EQ(SimReadVariableField(variable, guid, offset, size, &v), 0) << variable << " +" << offset;
    return v;
}
inline void SetField(const char* variable, const char* guid, uint32_t offset, uint32_t size, uint32_t value) {
    EXPECT_EQ(SimWriteVariableField(variable, guid, offset, size, value), 0) << variable << " +" << offset;
}
inline void SetField(const char* variable, const char* guid, uint32_t offset, uint32_t value) {
    SetField(variable, guid, offset, 1, value);
}

inline std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
    return lines;
}

// A trace text as the debug output receives it: each line end as CR LF.
inline std::string AsTraced(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline bool Traced(const std::string& line) {
    for (const std::string& l : TraceLines())
        if (l == AsTraced(line)) return true;
    return false;
}

}  // namespace test_support
