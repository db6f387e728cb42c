// Without libFuzzer (GCC builds): runs the state and record-store target over
// hand-made seeds (a whole state file cut at every length and with bytes
// flipped, record stores that just fit and just do not) and seeded random
// inputs, so the target builds and runs in every test run.
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "flash/update_sequence.h"
#include "sim/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void PutRecord(std::vector<uint8_t>& store, uint32_t& at, uint32_t tag, uint32_t length) {
    std::memcpy(store.data() + at, &tag, 4);
    std::memcpy(store.data() + at + 4, &length, 4);
    at += 8 + ((length + 3) & ~3u);
}

}  // namespace

int main() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::vector<uint8_t> cmos(128, 0x11), flash(64, 0xFF), variables(4, 0);
    const sim::StateSection sections[] = {{"cmos", cmos}, {"flash-chip", flash}, {"uefi-variables", variables}};
    const std::vector<uint8_t> state = sim::EncodeState(sections);
    for (size_t n = 0; n <= state.size(); ++n) seeds.emplace_back(state.begin(), state.begin() + n);
    for (size_t i = 0; i < state.size(); ++i) {
        seeds.push_back(state);
        seeds.back()[i] ^= 0x01;
    }
    // Stores, as two halves: flash records that fill the area to the byte, with and without room for
    // the image's "SICF"; a length that runs past the end.
    for (uint32_t fill : {0u, 0x3F00u, 0x3FE0u, 0x3FF8u - 8}) {
        std::vector<uint8_t> flashStore(floq::kRecordStoreSize, 0xFF), imageStore(floq::kRecordStoreSize, 0xFF);
        uint32_t at = 8;
        if (fill != 0) PutRecord(flashStore, at, 0x41424344, fill - 8);
        PutRecord(flashStore, at = at < floq::kRecordStoreSize - 16 ? at : 8, floq::kTagSicf, 4);
        uint32_t imageAt = 8;
        PutRecord(imageStore, imageAt, 0x45464748, 12);
        PutRecord(imageStore, imageAt, floq::kTagSicf, 24);
        std::vector<uint8_t> both(flashStore);
        both.insert(both.end(), imageStore.begin(), imageStore.end());
        seeds.push_back(both);
        uint32_t huge = 0xFFFFFFF0;
        std::memcpy(both.data() + floq::kRecordStoreSize + 8 + 20 + 4, &huge, 4);
        seeds.push_back(both);
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 1000; ++i) {
        std::vector<uint8_t> s = rng() % 2 ? state : std::vector<uint8_t>(rng() % 2048);
        for (auto& b : s)
            if (rng() % 64 == 0) b = static_cast<uint8_t>(rng());
        seeds.push_back(s);
    }
    for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    return 0;
}
