// Without libFuzzer (GCC builds): runs the target over hand-made seeds and
// seeded random inputs, so the target builds and runs in every test run.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "flash/image_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main() {
    std::vector<std::vector<uint8_t>> seeds;
    // An anchor followed by "$BOOTEFI$" at every distance from the end.
    for (size_t tail = 0; tail < 200; ++tail) {
        std::vector<uint8_t> s(256 + 16 + 9 + tail, 0);
        std::memcpy(s.data() + 256, floq::kIdentityAnchorGuid, 16);
        std::memcpy(s.data() + 256 + 16, "$BOOTEFI$", 9);
        seeds.push_back(s);
    }
    // A name object and a manifest cut at every length.
    const uint8_t aml[] = {0x08, 'K', 'O', 'P', 'W', 0x0C, 1, 2, 3, 4};
    const uint8_t mn2[] = {'$', 'M', 'N', '2', 0, 0, 0, 0, 16, 0, 1, 0, 30, 0, 3, 9};
    for (size_t n = 0; n <= sizeof aml; ++n) seeds.emplace_back(aml, aml + n);
    for (size_t n = 0; n <= sizeof mn2; ++n) seeds.emplace_back(mn2, mn2 + n);
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> s(rng() % 600);
        for (auto& b : s) b = static_cast<uint8_t>(rng() % 4 == 0 ? "$BOTEFIMN2KPW\x08"[rng() % 14] : rng());
        seeds.push_back(s);
    }
    for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    return 0;
}
