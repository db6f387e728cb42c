/*
 * Reads a header's drive mode from the setup variables and points fan controllers at temperatures
 * through the Super I/O and its hardware monitor banks. SetFanTempSources ties the parts together:
 * the table row gives the bank, the source ids become register codes, and the codes are written
 * between clearing and setting the update bit. Only that function takes the global lock. The
 * register helpers and GetFanModeFromNVRAM take none, and their callers in the fan items already
 * hold it.
 */
#include "items/fan/fan_channels.h"

#include "firmware/bios_variable_names.h"
#include "firmware/bios_variables.h"
#include "firmware/global_lock.h"
#include "hw/super_io.h"
#include "hw/super_io_hwm.h"
#include "platform/trace.h"

namespace plugin {
namespace {

// The one fan procedure with a shorter wait for the lock.
constexpr uint32_t kSourceLockAttempts = 1000;

struct SourceCode {
    uint32_t sourceId;
    uint8_t code;
};
constexpr SourceCode kSourceCodes[] = {
    {.sourceId = kTempSourceCpu, .code = 0x1C},
    {.sourceId = kTempSourceCpuPackage, .code = 0x10},
    {.sourceId = kTempSourceMotherboard, .code = 0x01},
    {.sourceId = kTempSourceVrm, .code = 0x03},
    {.sourceId = kTempSourceGpu, .code = kSoftwareSourceCode},
    {.sourceId = kTempSourceDram, .code = kSoftwareSourceCode},
};
// FanWriteSourceCode ORs the code in without masking it, so a code above 0x1F would spill into
// bits 7..5, which belong to the controller.
static_assert([] {
    for (const SourceCode& s : kSourceCodes)
        if (s.code > kFanSourceCodeMask) return false;
    return true;
}());

// bank is the controller's own bank, while reg lies in bank 0x0C: the temperature for the
// controller in bank 0x02 goes to register 0x31 of bank 0x0C.
struct SoftwareTemperature {
    uint8_t bank;
    uint8_t reg;
};
constexpr SoftwareTemperature kSoftwareTemperatures[] = {
    {.bank = 0x01, .reg = 0x2F}, {.bank = 0x02, .reg = 0x31}, {.bank = 0x08, .reg = 0x35},
    {.bank = 0x09, .reg = 0x37}, {.bank = 0x0A, .reg = 0x39}, {.bank = 0x0B, .reg = 0x3C},
};
// Every header's controller can be fed by software.
static_assert([] {
    for (const FanHeader& h : FanHeaderTable) {
        bool found = false;
        for (const SoftwareTemperature& s : kSoftwareTemperatures) found = found || s.bank == h.bank;
        if (!found) return false;
    }
    return true;
}());

// kNoSourceCode (0xFF) does not fit the five code bits and must not reach a register. It becomes
// 0x1F, or 0x0A on the odd bank, where 0x1F already means the software temperature.
uint8_t OrDefault(uint8_t code, bool oddBank) { return code == kNoSourceCode ? FanDefaultSourceCode(oddBank) : code; }

}  // namespace

// Only the software code depends on the bank: kTempSourceGpu gives 0x0B on an ordinary bank and
// 0x1F on the odd one. An unlisted id gives kNoSourceCode.
uint8_t FanSourceCode(bool oddBank, uint32_t sourceId) {
    for (const SourceCode& s : kSourceCodes) {
        if (s.sourceId != sourceId) continue;
        return oddBank && s.code == kSoftwareSourceCode ? kOddBankSoftwareSourceCode : s.code;
    }
    return kNoSourceCode;
}

bool FanSoftwareTemperatureRegister(uint8_t bank, uint8_t& reg) {
    for (const SoftwareTemperature& s : kSoftwareTemperatures) {
        if (s.bank != bank) continue;
        reg = s.reg;
        return true;
    }
    return false;
}

bool GetFanModeFromNVRAM(uint32_t detectOffset, uint32_t detectWidth, uint32_t controlOffset, uint32_t controlWidth,
                         uint8_t* mode) {
    using namespace firmware;
    uint32_t detectMode = 0;
    uint32_t control = 0;
    // A field the BIOS did not answer gives no mode.
    if (detectWidth != 0 &&
        !TryGetBiosVariable(kFanSetupFeaturesVariableName, &kSetupVariableGuid, detectOffset, detectWidth, &detectMode))
        return false;
    if (controlWidth != 0 &&
        !TryGetBiosVariable(kFanSetupVariableName, &kSetupVariableGuid, controlOffset, controlWidth, &control))
        return false;
    // Only the low byte of either value takes part in the decision, whatever width was read.
    detectMode &= 0xFF;
    control &= 0xFF;
    Trace("Group04 GetFanModeFromNVRAM DetectMode = %x, Control = %x\n", detectMode, control);
    switch (control) {
        // Any detected value other than 1 counts as DC, including the 0 left by a skipped read.
        case 0: *mode = detectMode == 1 ? 1 : 2; return true;
        case 1: *mode = 1; return true;
        case 2: *mode = 2; return true;
        default: return false;
    }
}

void FanWriteSourceCode(uint8_t bank, uint8_t reg, uint8_t code) {
    const uint8_t old = hw::HwmReadReg(bank, reg);
    // With old = 0xE3 and code = 0x10 this writes 0xE0 | 0x10 = 0xF0.
    hw::HwmWriteReg(bank, reg, static_cast<uint8_t>((old & ~kFanSourceCodeMask) | code));
}

void FanSetMultiSource(uint8_t bank, bool on) {
    const uint8_t old = hw::HwmReadReg(bank, kFanMultiSourceRegister);
    hw::HwmWriteReg(bank, kFanMultiSourceRegister, static_cast<uint8_t>(on ? old | 0x01 : old & ~0x01));
}

FanSourceResult SetFanTempSources(uint32_t singleSource, uint32_t row, uint32_t source1, uint32_t source2,
                                  uint32_t source3) {
    if (row >= FanHeaderTable.size()) return FanSourceResult::RowRefused;
    const uint8_t bank = FanHeaderTable[row].bank;
    const bool oddBank = bank == kFanOddBank;
    const bool single = singleSource != kSingleSourceNone;
    uint8_t code1 = FanSourceCode(oddBank, single ? singleSource : source1);
    if (single && code1 == kNoSourceCode) return FanSourceResult::SourceRefused;

    firmware::GlobalLockGuard lock(kSourceLockAttempts);
    if (!lock.Held()) return FanSourceResult::LockRefused;
    hw::SioClearBits(kFanUpdateLdn, kFanUpdateRegister, kFanUpdateBit);
    // An unknown source in the several-sources form takes the default code
    // before anything is written, so the controller's own bits survive.
    if (!single) code1 = OrDefault(code1, oddBank);
    // Several-sources mode stays off while the source registers change and is switched on only
    // after all three hold their codes.
    FanSetMultiSource(bank, false);
    FanWriteSourceCode(bank, kFanSource1Register, code1);
    if (!single) {
        const uint8_t code2 = OrDefault(FanSourceCode(oddBank, source2), oddBank);
        // A third source of 0 means none, so its register gets the default code instead of keeping
        // an earlier source.
        const uint8_t code3 = OrDefault(source3 != 0 ? FanSourceCode(oddBank, source3) : kNoSourceCode, oddBank);
        FanWriteSourceCode(bank, kFanSource1Register, code1);
        FanWriteSourceCode(bank, kFanSource2Register, code2);
        FanWriteSourceCode(bank, kFanSource3Register, code3);
        FanSetMultiSource(bank, true);
    }
    hw::SioSetBits(kFanUpdateLdn, kFanUpdateRegister, kFanUpdateBit);
    return FanSourceResult::Applied;
}

}  // namespace plugin
