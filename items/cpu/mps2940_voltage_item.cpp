#include "items/cpu/mps2940_voltage_item.h"

#include "hw/hw_status.h"
#include "hw/smbus.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr uint8_t kRegulator = hw::kSmbusInputRailRegulator;
constexpr uint16_t kManual = 0x0001, kVidOnly = 0x8000;
// 131 + 124 is 255, the largest code the VID's low byte can hold.
constexpr int32_t bOverflow = 124;  // the last index the VID reaches; beyond it the offset register
constexpr int32_t ManualDef = 131;  // VID code of index 0
constexpr uint16_t kLowByte = 0x00FF;

}  // namespace

void C_MPS2940_VOLTAGE::GetItem(ItemStatus* pStatus) {
    const uint16_t mode = hw::SmbusReadWord(kRegulator, ModeReg);
    Trace("MPS2940 VCCIN GetItem ModeValue  : 0x%x\n", mode);
    Trace("MPS2940 VCCIN GetItem bOverflow  : 0x%x ManualDef  : 0x%x\n", bOverflow, ManualDef);
    const uint8_t vid = hw::SmbusReadByte(kRegulator, VidReg);
    // Without the manual bit, no index has been set and the result stays 0.
    int32_t result = 0;
    if ((mode & kManual) && (mode & kVidOnly)) {
        result = vid - ManualDef;
    } else if (mode & kManual) {
        const uint8_t off = hw::SmbusReadByte(kRegulator, OffsetReg);
        // In offset mode, a byte below 0x80 counts upwards from index 124, so 6 reads as 130. For
        // other bytes the index comes from the VID.
        result = off < 0x80 ? off + bOverflow : vid - ManualDef;
    }
    pStatus->value = static_cast<uint8_t>(result);
    Trace("MPS2940 VCCIN VOLTAGE::GetItem dOutValue VCCIN: 0x%x\n", pStatus->value);
    pStatus->status = STATUS_OK;
}

void C_MPS2940_VOLTAGE::SetItem(ItemStatus* pStatus) {
    Trace("C_MPS2940_VOLTAGE::SetItem dCurrentIndex  : 0x%x\n", pStatus->value);
    const int32_t index = pStatus->value;
    // Nothing stored: the setting lives in the regulator.
    CheckStoreApply(pStatus, IndexInRange(index), std::nullopt, [&] { return Apply(index); });
}

// Each change is a word read, the named bits changed, a word write.
bool C_MPS2940_VOLTAGE::Apply(int32_t index) {
    if (index > bOverflow) {
        const int32_t off = index - bOverflow;
        if (off > 0x7F) return false;  // the offset register holds 0 .. 0x7F upwards
        Trace("bVccinoffsetData  : 0x%x\n", off);
        return hw::SmbusUpdateWord(kRegulator, OffsetReg, kLowByte, static_cast<uint16_t>(off)) == hw::HW_STATUS_SUCCESS &&
               hw::SmbusUpdateWord(kRegulator, VidReg, kLowByte, 0xFF) == hw::HW_STATUS_SUCCESS &&
               hw::SmbusUpdateWord(kRegulator, ModeReg, kVidOnly, kManual) == hw::HW_STATUS_SUCCESS;
    }
    if (hw::SmbusUpdateWord(kRegulator, OffsetReg, kLowByte, 0) != hw::HW_STATUS_SUCCESS) return false;
    const uint8_t vid = static_cast<uint8_t>(index + ManualDef);
    Trace("bVccinData  : 0x%x\n", vid);
    return hw::SmbusUpdateWord(kRegulator, VidReg, kLowByte, vid) == hw::HW_STATUS_SUCCESS &&
           hw::SmbusUpdateWord(kRegulator, ModeReg, 0, kVidOnly | kManual) == hw::HW_STATUS_SUCCESS;
}

}  // namespace plugin
