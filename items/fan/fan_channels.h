// What the fan items share about the fan controllers: the setup variables
// that hold each header's settings, the controller registers, the codes of
// the temperatures a controller can follow, and the procedures that read a
// header's drive mode and route temperatures to a controller.
#pragma once
#include <cstdint>

#include "items/fan/fan_header_table.h"

namespace plugin {

// Fan setup records of "QuorKelvoSetupData", one per header.
inline constexpr uint32_t kFanSetupRecordSize = 28;
inline constexpr uint32_t kFanSetupControlByte = 0;
inline constexpr uint32_t kFanSetupLowLimitByte = 7;

// Controller registers in a header's bank.
inline constexpr uint8_t kFanSource1Register = 0x00;
inline constexpr uint8_t kFanSource2Register = 0x1D;
inline constexpr uint8_t kFanSource3Register = 0x1E;
inline constexpr uint8_t kFanMultiSourceRegister = 0x1F;  // bit 0
inline constexpr uint8_t kFanSourceCodeMask = 0x1F;       // bits 7..5 are the controller's own
inline constexpr uint8_t kSoftwareTemperatureBank = 0x0C;
// A bank whose source codes differ from the others' (software and "none").
inline constexpr uint8_t kFanOddBank = 0x0B;

// Super I/O configuration: the controllers take new sources or software
// temperatures only while this bit is clear.
inline constexpr uint8_t kFanUpdateLdn = 0x07;
inline constexpr uint8_t kFanUpdateRegister = 0x28;
inline constexpr uint8_t kFanUpdateBit = 0x10;
// Low-speed control: one bit per header, and a bit the AUX1 header's switch clears.
inline constexpr uint8_t kFanLowSpeedLdn = 0x0D;
inline constexpr uint8_t kFanLowSpeedRegister = 0xE1;
inline constexpr uint8_t kFanAux1ExtraRegister = 0x2C;
inline constexpr uint8_t kFanAux1ExtraBit = 0x08;

// Temperature sources, by the ItemId of the temperature item.
inline constexpr uint32_t kTempSourceCpu = 0x06030012;
inline constexpr uint32_t kTempSourceCpuPackage = 0x06030015;
inline constexpr uint32_t kTempSourceMotherboard = 0x06030020;
inline constexpr uint32_t kTempSourceVrm = 0x06030021;
inline constexpr uint32_t kTempSourceGpu = 0x0406002C;   // fed by software
inline constexpr uint32_t kTempSourceDram = 0x0406002D;  // fed by software

inline constexpr uint8_t kNoSourceCode = 0xFF;
inline constexpr uint8_t kSoftwareSourceCode = 0x0B;
inline constexpr uint8_t kOddBankSoftwareSourceCode = 0x1F;

uint8_t FanSourceCode(bool oddBank, uint32_t sourceId);
// The code a several-sources controller gets for a source left empty.
constexpr uint8_t FanDefaultSourceCode(bool oddBank) { return oddBank ? 0x0A : 0x1F; }
// The code of a temperature that software writes to the bank's register.
constexpr uint8_t FanSoftwareSourceCode(uint8_t bank) {
    return bank == kFanOddBank ? kOddBankSoftwareSourceCode : kSoftwareSourceCode;
}

// The software temperature register of a controller bank in bank 0x0C; false for a bank without one.
bool FanSoftwareTemperatureRegister(uint8_t bank, uint8_t& reg);

// The header's drive mode (1 = PWM, 2 = DC) from the detected mode in
// "QuorFanSetupFeatures" and the control setting in "QuorKelvoSetupData"
// (0: follow the detected mode, 1: PWM, 2: DC). A width of 0 skips that
// read (the value counts as 0). False, with *mode left alone, for a control
// setting outside 0 to 2 or a field the BIOS did not answer.
bool GetFanModeFromNVRAM(uint32_t detectOffset, uint32_t detectWidth, uint32_t controlOffset, uint32_t controlWidth,
                         uint8_t* mode);

enum class FanSourceResult : uint8_t { Applied, LockRefused, RowRefused, SourceRefused };
inline constexpr uint32_t kSingleSourceNone = 0xFFFFFFFF;  // first argument: the several-sources form

// Points the controller of FanHeaderTable row `row` at one temperature
// (singleSource) or, with singleSource = kSingleSourceNone, at two or three
// (source3 = 0: two). Runs under the global lock (1000 attempts). A row
// outside the table, or an unknown single source, is refused before the
// lock and nothing is touched.
FanSourceResult SetFanTempSources(uint32_t singleSource, uint32_t row, uint32_t source1, uint32_t source2,
                                  uint32_t source3);

// Register `reg` of `bank`: bits 7..5 kept, bits 4..0 replaced by `code`.
void FanWriteSourceCode(uint8_t bank, uint8_t reg, uint8_t code);
// Register 0x1F bit 0 of the bank cleared (false) or set (true).
void FanSetMultiSource(uint8_t bank, bool on);

}  // namespace plugin
