// The variables this board's BIOS creates, sized as its setup structures and
// filled with the defaults it loads ("Load Optimized Defaults").
#include <initializer_list>
#include <utility>

#include "sim/firmware/uefi_variables.h"

namespace sim {
namespace {

constexpr const char* kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";
constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";
constexpr const char* kCpuSetupGuid = "B08F97FF-E6E8-4193-A997-5E9E9B0ADB32";
constexpr const char* kPchSetupGuid = "4570B7F1-ADE8-4943-8DC3-406472842384";
constexpr const char* kSaSetupGuid = "72C5E28C-7783-43A1-8767-FAD73FCCAFA4";
constexpr const char* kOemFlagsGuid = "4034591C-48EA-4CDC-864F-E7CB61CFD0F2";
constexpr const char* kGlobalVariableGuid = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";
constexpr const char* kWrapperSetupGuid = "C61C31A3-CB5D-46DD-9FE5-8A82BBC72483";

struct Field {
    uint32_t offset;
    uint32_t size;
    uint32_t value;
};

UefiVariable Make(const char* name, const char* guid, size_t size, std::initializer_list<Field> fields,
                  uint32_t attributes = kVariableNvBsRt) {
    UefiVariable v{Utf16(name), ParseGuid(guid), attributes, std::vector<uint8_t>(size, 0)};
    for (const Field& f : fields)
        for (uint32_t i = 0; i < f.size; ++i) v.data.at(f.offset + i) = static_cast<uint8_t>(f.value >> (8 * i));
    return v;
}

// Fan and monitor variables.
// Six fan setup records of 28 bytes: control setting at +0 (0 = follow the
// detected drive mode), speed low-limit code at +7 (n: (n + 1) x 100 rpm;
// records 4 and 5, the pump and chassis fan 4, have none by default).
UefiVariable FanSetupData(const BoardProfile& p) {
    UefiVariable v = Make("QuorKelvoSetupData", kSetupGuid, 6 * 28, {});
    for (uint32_t r = 0; r < 6; ++r) {
        v.data[28 * r + 0] = 0;
        v.data[28 * r + 7] = p.fanLowLimitCode != 0 ? p.fanLowLimitCode : r < 4 ? 1 : 0;
    }
    return v;
}

void AddFanVariables(std::vector<UefiVariable>& v, const BoardProfile& p) {
    v.push_back(FanSetupData(p));
    // Drive mode detected per fan number: 1 = PWM (fan number 2 has no header).
    v.push_back(Make("QuorFanSetupFeatures", kSetupGuid, 8,
                     {{0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 1, 1}}));
    // Presence codes of the chassis fan headers 1 and 2 (1 = present, 2 = absent).
    const uint32_t chassis = p.chassisFansPresent ? 1 : 2;
    if (p.hwmDeviceStatus) v.push_back(Make("QuorHwmDeviceStatus", kSetupGuid, 32, {{14, 1, chassis}, {22, 1, chassis}}));
    v.push_back(Make("CpuTempMaxLimit", kOemFlagsGuid, 1, {{0, 1, p.cpuTempMaxLimit}}));
}

// Processor facts the BIOS leaves for the OS tools, and its own defaults.
UefiVariable OcmrApData(const BoardProfile& p) {
    const uint32_t pGroups = p.performanceCores;
    const uint32_t eGroups = p.efficientCores / 4;  // efficient cores come in clusters of four
    UefiVariable v = Make("VARSTORE_OCMR_SETTINGS_AP_DATA_NAME", kOcmrGuid, 0x40,
                          {{0, 1, pGroups},
                           {1, 1, eGroups},
                           {11, 1, 43},                  // efficient-core base ratio
                           {12, 2, !p.biosRestoreLimits ? 0u : p.cpuUnlocked ? 125u : 65u},   // CtdpPowerLimit1, W
                           {14, 2, !p.biosRestoreLimits ? 0u : p.cpuUnlocked ? 253u : 219u},  // CtdpPowerLimit2, W
                           {16, 1, p.cpuGeneration},     // CpuGeneration
                           {17, 1, p.performanceCores},  // NumberOfSupportedCores
                           {18, 1, p.efficientCores},    // NumberOfSupportedAtomCores
                           {19, 1, p.powerSavingModeAtLoad ? 1u : 0u},  // PowerSavingMode
                           {20, 1, 1}});                 // IsRplRefresh
    // Default performance-core ratio per group: the two favoured cores run higher.
    for (uint32_t g = 0; g < 8; ++g) v.data[2 + g] = g < pGroups ? (g < 2 ? 58 : 55) : 0;
    return v;
}

// The lighting page of setup. Bytes 0-2 and 6-7 hold settings of the board's
// lighting controller that the plug-in does not use; 3 is "GLIM WDL", 4 and 5
// the lighting codes of the S0 and S5 switches.
UefiVariable SetupLedData(const BoardProfile& p) {
    return Make("SetupLedData", kSetupGuid, 8, {{3, 1, p.ledWdl}, {4, 1, p.ledS0Code}, {5, 1, p.ledS5Code}});
}

}  // namespace

std::vector<UefiVariable> DefaultUefiVariables(const BoardProfile& p) {
    std::vector<UefiVariable> v;
    v.push_back(Make("Setup", kSetupGuid, 0x1000,
                     {{2, 1, 0},        // Fast Boot: disabled
                      {3, 1, 0},
                      {83, 1, 1},       // PCI Express native power management
                      {84, 1, 1},       // native ASPM
                      {0xD39, 1, 0}}));  // boot mode after G3: normal
    AddFanVariables(v, p);
    v.push_back(SetupLedData(p));
    // Overclocking settings: 0 everywhere means "Auto".
    v.push_back(Make("VARSTORE_OCMR_SETTINGS_NAME", kOcmrGuid, 0x600, {}));
    v.push_back(OcmrApData(p));
    v.push_back(Make("CpuSetup", kCpuSetupGuid, 0x600,
                     {{10, 1, 1},    // SpeedStep
                      {21, 1, 1},    // C states
                      {76, 1, 0}}));  // package C-state limit: C0/C1
    v.push_back(Make("PchSetup", kPchSetupGuid, 0x800, {{284, 1, 1}, {1304, 1, 1}}));
    v.push_back(Make("SaSetup", kSaSetupGuid, 0x400, {{173, 1, 1}, {174, 1, 1}, {891, 1, 1}}));
    v.push_back(Make("FTMActiveFlag", kOemFlagsGuid, 1, {{0, 1, 0}}));
    v.push_back(Make("OsIndications", kGlobalVariableGuid, 8, {}));
    v.push_back(Make("AmiWrapperSetup", kWrapperSetupGuid, 4, {{0, 1, 1}}));
    return v;
}

}  // namespace sim
