// Without libFuzzer (GCC builds): runs the target over its hand-made seeds and
// seeded random inputs, so the target builds and runs in every test run.
#include <cstdint>
#include <random>

#include "replay_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main() {
    const ReplaySeeds seeds = TargetSeeds();
    for (const auto& s : seeds.inputs) LLVMFuzzerTestOneInput(s.data(), s.size());
    // Random inputs, one byte in four drawn from the bytes the target's formats are made of.
    std::mt19937 rng(7);
    for (size_t i = 0; i < seeds.randomInputs; ++i) {
        std::vector<uint8_t> s(rng() % 600);
        for (auto& b : s)
            b = static_cast<uint8_t>(rng() % 4 == 0 ? seeds.favoured[rng() % seeds.favoured.size()] : rng());
        LLVMFuzzerTestOneInput(s.data(), s.size());
    }
    return 0;
}
