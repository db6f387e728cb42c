// What a fuzz target gives the replay runner (replay_main.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct ReplaySeeds {
    std::vector<std::vector<uint8_t>> inputs;  // hand-made inputs, run first
    std::string_view favoured;                 // bytes that random inputs are rich in
    size_t randomInputs = 2000;                // random inputs run after the seeds
};

ReplaySeeds TargetSeeds();
