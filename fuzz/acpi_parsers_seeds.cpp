// Seeds of the ACPI readers: root pointers whose address word runs off the end, root table
// lengths around the header size and past the entry limit, name objects cut short.
#include <cstring>

#include "replay_seeds.h"

namespace {

std::vector<uint8_t> Word(uint32_t value) {
    std::vector<uint8_t> s(4);
    std::memcpy(s.data(), &value, 4);
    return s;
}

}  // namespace

ReplaySeeds TargetSeeds() {
    ReplaySeeds seeds;
    // "RSD PTR" with its address word 16 bytes on, the word whole, cut short, or past the end.
    for (size_t over = 0; over <= 13; ++over) {
        std::vector<uint8_t> s(64, 0x11);
        std::memcpy(s.data() + 64 - 20 + over, "RSD PTR", 7);
        seeds.inputs.push_back(s);
    }
    // Length words of a root table: below, at and above the header, and past the entry limit.
    for (const uint32_t length : {0u, 35u, 36u, 39u, 40u, 1060u, 1064u, 0xFFFFFFFFu}) seeds.inputs.push_back(Word(length));
    // A "RAMB" name holding a dword, cut at every length.
    const uint8_t aml[] = {0x08, 'R', 'A', 'M', 'B', 0x0C, 0x00, 0x10, 0xF0, 0x7A};
    for (size_t n = 0; n <= sizeof aml; ++n) seeds.inputs.emplace_back(aml, aml + n);
    seeds.favoured = std::string_view("RSD PTRAMB\x08\x0C", 12);
    return seeds;
}
