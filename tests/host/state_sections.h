// The sections of a board state file as the tests look at them: name and
// bytes, in file order, read with the file's own framing (sim/core/state_file.h).
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/host/run_tool.h"

namespace tool_test {

// Empty when the file is too short for its framing.
inline std::map<std::string, std::vector<uint8_t>> StateSections(const std::vector<uint8_t>& state) {
    std::map<std::string, std::vector<uint8_t>> sections;
    const auto u32 = [&state](size_t at) {
        return uint32_t{state[at]} | uint32_t{state[at + 1]} << 8 | uint32_t{state[at + 2]} << 16 |
               uint32_t{state[at + 3]} << 24;
    };
    if (state.size() < 12 + 16) return {};
    const uint32_t count = u32(8);
    size_t pos = 12;
    for (uint32_t i = 0; i < count; ++i) {
        if (state.size() - 16 - pos < 4) return {};
        const uint32_t n = u32(pos);
        if (state.size() - 16 - pos < 8ull + n) return {};
        const uint32_t length = u32(pos + 4 + n);
        if (state.size() - 16 - pos - 8 - n < length) return {};
        sections[std::string(reinterpret_cast<const char*>(state.data() + pos + 4), n)] =
            std::vector<uint8_t>(state.begin() + static_cast<long>(pos + 8 + n),
                                 state.begin() + static_cast<long>(pos + 8 + n + length));
        pos += 8 + n + length;
    }
    return sections;
}

// What the board keeps across a power cycle: the flash, the CMOS and the variables.
inline std::map<std::string, std::vector<uint8_t>> KeptSections(const std::string& path) {
    auto sections = StateSections(Slurp(path));
    std::erase_if(sections, [](const auto& s) { return s.first != "cmos" && s.first != "flash-chip" && s.first != "uefi-variables"; });
    return sections;
}

}  // namespace tool_test
