// Seeds of the state loader and the record-store merge: a whole state file cut
// at every length and with each byte flipped, and pairs of stores whose flash
// records fill the area to just fit, or just not fit, the image's "SICF".
#include <cstring>

#include "flash/update_sequence.h"
#include "replay_seeds.h"
#include "sim/core/state_file.h"

namespace {

void PutRecord(std::vector<uint8_t>& store, uint32_t& at, uint32_t tag, uint32_t length) {
    std::memcpy(store.data() + at, &tag, 4);
    std::memcpy(store.data() + at + 4, &length, 4);
    at += 8 + ((length + 3) & ~3u);
}

}  // namespace

ReplaySeeds TargetSeeds() {
    ReplaySeeds seeds;
    const std::vector<uint8_t> cmos(128, 0x11), flash(64, 0xFF), variables(4, 0), clock(12, 0x5A);
    const sim::StateSection sections[] = {
        {"cmos", cmos}, {"flash-chip", flash}, {"uefi-variables", variables}, {"board-clock", clock}};
    const std::vector<uint8_t> state = sim::EncodeState(sections);
    for (size_t n = 0; n <= state.size(); ++n) seeds.inputs.emplace_back(state.begin(), state.begin() + n);
    for (size_t i = 0; i < state.size(); ++i) {
        seeds.inputs.push_back(state);
        seeds.inputs.back()[i] ^= 0x01;
    }
    // Two halves: the flash's store, filled by one record of `fill` bytes and a "SICF" of its own,
    // and the image's, with a record and its "SICF"; then the same with a length that runs past the end.
    for (uint32_t fill : {0u, 0x3F00u, 0x3FD0u, 0x3FE0u}) {
        std::vector<uint8_t> flashStore(floq::kRecordStoreSize, 0xFF), imageStore(floq::kRecordStoreSize, 0xFF);
        uint32_t at = 8;
        if (fill != 0) PutRecord(flashStore, at, 0x41424344, fill - 8);
        if (at <= floq::kRecordStoreSize - 12) PutRecord(flashStore, at, floq::kTagSicf, 4);
        uint32_t imageAt = 8;
        PutRecord(imageStore, imageAt, 0x45464748, 12);
        PutRecord(imageStore, imageAt, floq::kTagSicf, 24);
        std::vector<uint8_t> both(flashStore);
        both.insert(both.end(), imageStore.begin(), imageStore.end());
        seeds.inputs.push_back(both);
        const uint32_t huge = 0xFFFFFFF0;
        std::memcpy(both.data() + floq::kRecordStoreSize + 8 + 20 + 4, &huge, 4);
        seeds.inputs.push_back(both);
    }
    static constexpr char kFavoured[] = "VELDSIM4SICFcmosflash-chip\xFF\x00\x04";
    seeds.favoured = std::string_view(kFavoured, sizeof kFavoured - 1);
    return seeds;
}
