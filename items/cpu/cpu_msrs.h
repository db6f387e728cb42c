// The processor registers the CPU tuning items read and write, and their fields.
#pragma once
#include <cstdint>

namespace plugin::cpu_msr {

inline constexpr uint32_t kPlatformInfo = 0xCE;
inline constexpr uint32_t kFlexRatio = 0x194;
inline constexpr uint32_t kMiscEnable = 0x1A0;
inline constexpr uint32_t kTurboRatioLimit = 0x1AD;   // performance cores, byte per group
inline constexpr uint32_t kETurboRatioLimit = 0x650;  // efficient cores, byte per group
inline constexpr uint32_t kRingRatioLimit = 0x620;

constexpr uint8_t BaseRatio(uint64_t platformInfo) { return static_cast<uint8_t>(platformInfo >> 8); }
constexpr bool TurboLimitsProgrammable(uint64_t platformInfo) { return (platformInfo >> 28) & 1; }
constexpr uint8_t FlexRatio(uint64_t flex) { return static_cast<uint8_t>(flex >> 8); }
// Overclocking bins 7: the processor is fully unlocked.
constexpr bool FullyUnlocked(uint64_t flex) { return ((flex >> 17) & 7) == 7; }
constexpr bool TurboDisengaged(uint64_t miscEnable) { return (miscEnable >> 38) & 1; }
constexpr uint8_t GroupRatio(uint64_t limits, uint32_t group) { return static_cast<uint8_t>(limits >> (8 * group)); }
constexpr uint8_t RingMaxRatio(uint64_t ring) { return ring & 0x7F; }

}  // namespace plugin::cpu_msr
