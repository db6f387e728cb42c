// Ratios staged per core group until a commit: absolute ratios, 0 = nothing
// staged for that group. Shared by the ratio items for the life of the
// library and never cleared, so a later commit applies them again.
#pragma once
#include <cstdint>

namespace plugin {

inline constexpr uint32_t kCoreGroups = 8;

extern uint8_t PCoreLiveRatios[kCoreGroups];
extern uint8_t PCoreBiosRatios[kCoreGroups];
extern uint8_t ECoreLiveRatios[kCoreGroups];
extern uint8_t ECoreBiosRatios[kCoreGroups];
// Number of performance-core groups the BIOS reports (the select item's count).
extern uint8_t PCoreGroupCount;

}  // namespace plugin
