// The BIOS variables the plug-in reads and writes: UTF-16 names and vendor GUIDs.
#pragma once
#include "firmware/efi_guid.h"

namespace firmware {

// Board setup variables of the BIOS vendor's setup GUID.
inline constexpr EfiGuid kSetupVariableGuid = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};
inline constexpr char16_t kSetupVariableName[] = u"Setup";
inline constexpr char16_t kFanSetupVariableName[] = u"QuorKelvoSetupData";
inline constexpr char16_t kFanSetupFeaturesVariableName[] = u"QuorFanSetupFeatures";
inline constexpr char16_t kHwmDeviceStatusVariableName[] = u"QuorHwmDeviceStatus";
inline constexpr char16_t kSetupLedDataVariableName[] = u"SetupLedData";

// Overclocking settings and the processor facts beside them.
inline constexpr EfiGuid kOcmrVariableGuid = {0xA3A3B874, 0x7636, 0x4182, {0xBA, 0x1E, 0xF5, 0x2C, 0x58, 0x44, 0x94, 0xE3}};
inline constexpr char16_t kOcmrVariableName[] = u"VARSTORE_OCMR_SETTINGS_NAME";
inline constexpr char16_t kOcmrApVariableName[] = u"VARSTORE_OCMR_SETTINGS_AP_DATA_NAME";

// Silicon setup variables.
inline constexpr EfiGuid kCpuSetupVariableGuid = {0xB08F97FF, 0xE6E8, 0x4193, {0xA9, 0x97, 0x5E, 0x9E, 0x9B, 0x0A, 0xDB, 0x32}};
inline constexpr char16_t kCpuSetupVariableName[] = u"CpuSetup";
inline constexpr EfiGuid kPchSetupVariableGuid = {0x4570B7F1, 0xADE8, 0x4943, {0x8D, 0xC3, 0x40, 0x64, 0x72, 0x84, 0x23, 0x84}};
inline constexpr char16_t kPchSetupVariableName[] = u"PchSetup";
inline constexpr EfiGuid kSaSetupVariableGuid = {0x72C5E28C, 0x7783, 0x43A1, {0x87, 0x67, 0xFA, 0xD7, 0x3F, 0xCC, 0xAF, 0xA4}};
inline constexpr char16_t kSaSetupVariableName[] = u"SaSetup";

// The processor temperature limit (and, for the update module, the factory flag).
inline constexpr EfiGuid kCpuTempMaxLimitVariableGuid = {0x4034591C, 0x48EA, 0x4CDC, {0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2}};
inline constexpr char16_t kCpuTempMaxLimitVariableName[] = u"CpuTempMaxLimit";

// The UEFI global variable that asks the firmware to stop in its setup on the next boot.
inline constexpr EfiGuid kGlobalVariableGuid = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
inline constexpr char16_t kOsIndicationsVariableName[] = u"OsIndications";

}  // namespace firmware
