// The byte the BIOS keeps for each lighting switch in "SetupLedData": one
// code for a pair of states, the switch's own and its companion's.
#pragma once
#include <cstdint>

namespace plugin {

struct LightingState {
    int32_t switchOn;   // the switch's own state, 0 or 1
    int32_t companion;  // the companion state kept in the same code, 0 or 1
};

// Indexed by the stored code; codes above 3 (an unset byte reads 0xFF) stand for no state.
inline constexpr LightingState kLightingCodes[] = {
    {.switchOn = 1, .companion = 1},  // 0
    {.switchOn = 0, .companion = 0},  // 1
    {.switchOn = 1, .companion = 0},  // 2
    {.switchOn = 0, .companion = 1},  // 3
};
inline constexpr uint32_t kLightingCodeCount = sizeof(kLightingCodes) / sizeof(kLightingCodes[0]);

constexpr bool IsLightingCode(int32_t code) { return code >= 0 && static_cast<uint32_t>(code) < kLightingCodeCount; }

// The code for a requested switch state beside the current companion state;
// a request other than 0 and 1 falls into the last case.
constexpr int32_t LightingCodeFor(uint8_t switchOn, int32_t companion) {
    if (switchOn == 1 && companion == 1) return 0;
    if (switchOn == 0 && companion == 0) return 1;
    if (switchOn == 1 && companion == 0) return 2;
    return 3;
}

// Every state pair encodes to the code that decodes to it.
constexpr bool LightingCodesRoundTrip() {
    for (uint32_t code = 0; code < kLightingCodeCount; ++code) {
        const LightingState s = kLightingCodes[code];
        if (LightingCodeFor(static_cast<uint8_t>(s.switchOn), s.companion) != static_cast<int32_t>(code)) return false;
    }
    return true;
}
static_assert(LightingCodesRoundTrip());

}  // namespace plugin
