// The regulator codes and option labels of the VRM settings items. Index i
// of an option stands for entry i of its table.
#pragma once
#include <cstdint>

namespace plugin::vrm_codes {

inline constexpr uint8_t kCpuLoadLine[] = {0xEE, 0xCC, 0x99, 0x88, 0x66, 0x44, 0x22, 0x00};
inline constexpr uint8_t kCpuCurrentCapability[] = {0x20, 0x30, 0x40, 0x50, 0x60};
inline constexpr uint8_t kGraphicsLoadLine[] = {0xEE, 0xCC, 0x99, 0x88, 0x66, 0x44, 0x22, 0x00};
inline constexpr uint8_t kGraphicsCurrentCapability[] = {0x60, 0x70, 0x80, 0x90, 0xA0};  // high nibble of its register
inline constexpr uint8_t kInputRailLoadLine[] = {0x05, 0x01, 0x00};                     // low nibble of its register
inline constexpr uint8_t kFixedCpuFrequency[] = {0x22, 0x44, 0x66, 0x88, 0x99, 0xBB};
inline constexpr uint8_t kFixedGraphicsFrequency[] = {0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

// Power duty: four words a row (only their low bytes reach the registers).
inline constexpr uint8_t kDutyWords = 4;
inline constexpr uint16_t kPowerDuty[][kDutyWords] = {{0x33, 0x53, 0x53, 0x53}, {0x44, 0x44, 0x44, 0x44}};
// Power phase: ten bytes a row.
inline constexpr uint8_t kPhaseBytes = 10;
inline constexpr uint16_t kPowerPhase[][kPhaseBytes] = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x44},
                                                        {0x20, 0x10, 0x33, 0x33, 0x19, 0x00, 0x00, 0x00, 0x44, 0x44}};

inline constexpr const char* kLevels7[] = {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6", "Level 7"};
inline constexpr const char* kCpuCurrentLabels[] = {"100%", "110%", "120%", "130%", "140%"};
inline constexpr const char* kGraphicsCurrentLabels[] = {"100%", "110%", "120%", "130%", "140%"};
inline constexpr const char* kLevels3[] = {"Level 1", "Level 2", "Level 3"};
inline constexpr const char* kDutyLabels[] = {"Z.Vant", "Extreme"};
inline constexpr const char* kPhaseLabels[] = {"Standard", "Extreme"};

}  // namespace plugin::vrm_codes
