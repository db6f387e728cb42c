// Seeds of the update module's readers: identity blocks, name objects and manifests cut short.
#include <cstring>

#include "flash/board_identity.h"
#include "replay_seeds.h"

ReplaySeeds TargetSeeds() {
    ReplaySeeds seeds;
    // An anchor followed by "$BOOTEFI$" at every distance from the end.
    for (size_t tail = 0; tail < 200; ++tail) {
        std::vector<uint8_t> s(256 + 16 + 9 + tail, 0);
        std::memcpy(s.data() + 256, floq::kIdentityAnchorGuid, 16);
        std::memcpy(s.data() + 256 + 16, "$BOOTEFI$", 9);
        seeds.inputs.push_back(s);
    }
    // A name object and a manifest cut at every length.
    const uint8_t aml[] = {0x08, 'K', 'O', 'P', 'W', 0x0C, 1, 2, 3, 4};
    const uint8_t mn2[] = {'$', 'M', 'N', '2', 0, 0, 0, 0, 16, 0, 1, 0, 30, 0, 3, 9};
    for (size_t n = 0; n <= sizeof aml; ++n) seeds.inputs.emplace_back(aml, aml + n);
    for (size_t n = 0; n <= sizeof mn2; ++n) seeds.inputs.emplace_back(mn2, mn2 + n);
    seeds.favoured = std::string_view("$BOTEFIMN2KPW\x08", 14);
    return seeds;
}
