#include "items/cpu/vrm_voltage_item.h"

#include "hw/igd.h"
#include "hw/hw_status.h"
#include "hw/smbus.h"
#include "platform/trace.h"

namespace plugin {
namespace {

constexpr uint8_t kController = hw::kSmbusVrController;
constexpr uint8_t kModeFixedVoltage = 0x40, kModeManualVid = 0x10, kModeOffsetEnable = 0x20;
constexpr uint16_t kGraphicsVendorId = 0x8086;
// VID code of index 0 (600 mV) in fixed-voltage programming; the highest code.
constexpr int32_t kFirstCode = 71, kLastCode = 255;
// Offset programming: index 127 is no offset; -635 mV .. +635 mV in 5 mV steps.
constexpr int32_t kNoOffset = 127;

}  // namespace

C_VRM_VOLTAGE_ITEM::C_VRM_VOLTAGE_ITEM(const ItemDescriptor& descriptor, uint32_t width, uint32_t offset,
                                       const VrmOutputRow* row)
    : firmware::C_OCMR_ITEM(descriptor, width, offset), row_(row), ModeReg1(row->modeReg1), ModeReg2(row->modeReg2),
      VoltageReg(row->fixedVoltageReg), savedDefault(descriptor.defaultValue), id_(descriptor.id) {
    ModeValue1 = hw::SmbusReadByte(kController, ModeReg1);
    ModeValue2 = hw::SmbusReadByte(kController, ModeReg2);
    Trace("C_VRM_VOLTAGE_ITEM::C_VRM_VOLTAGE_ITEM ModeReg1 : 0x%x, ModeReg2 : 0x%x, VoltageReg : 0x%x\n", ModeReg1,
          ModeReg2, VoltageReg);
    Trace("C_VRM_VOLTAGE_ITEM::C_VRM_VOLTAGE_ITEM ModeValue1 : 0x%x, ModeValue2 : 0x%x, ItemId : 0x%x\n", ModeValue1,
          ModeValue2, id_);

    hw::ReadIgdInUse(&hw::IGD_OR_OGD);
    // Preset to a value that is not the graphics vendor, so a read that delivers nothing counts as
    // no integrated graphics.
    uint16_t vendorId = 0xFFFF;
    hw::ReadIgdVendorId(&vendorId);
    if (row->needsIntegratedGraphics && vendorId != kGraphicsVendorId) {
        // The item becomes internal and keeps the descriptor's range and the fixed-voltage
        // register.
        descriptor_.flags |= ITEM_FLAG_INTERNAL;
        return;
    }
    if (FixedVoltage()) {
        descriptor_.minimum = 600;
        descriptor_.step = 5;
        // Indexes 0 to 220 cover 600 mV to 1700 mV.
        descriptor_.count = 221;
        descriptor_.defaultValue = 0;
    } else {
        descriptor_.minimum = 0x00FFFD85;  // -635 in the low 24 bits
        descriptor_.step = 5;
        descriptor_.count = 255;
        descriptor_.defaultValue = kNoOffset;
        // In offset mode there is no VID code to read back, so GetItem reads the first offset
        // register instead.
        VoltageReg = row->offsetRegs[0];
    }
    savedDefault = descriptor_.defaultValue;
}

bool C_VRM_VOLTAGE_ITEM::FixedVoltage() const { return (ModeValue1 & kModeFixedVoltage) != 0; }

void C_VRM_VOLTAGE_ITEM::GetItem(ItemStatus* pStatus) {
    const uint8_t code = hw::SmbusReadByte(kController, VoltageReg);
    Trace("C_VRM_VOLTAGE_ITEM::GetItem Code : 0x%x, ItemId : 0x%x, ModeValue1 : 0x%x\n", code, id_, ModeValue1);
    int32_t value;
    if (FixedVoltage()) {
        value = savedDefault + code - kFirstCode;
        // Adds back the part SetFixed moved out of the VID: code 255 with offset 36 gives 255 - 71
        // + 36 = 220.
        if (ModeValue2 & kModeOffsetEnable) value += hw::SmbusReadByte(kController, row_->offsetRegs[0]);
    } else if (code < 0x80) {
        // The code is a signed byte: 0x00 to 0x7F give 127 to 254, and 0x81 to 0xFF give 0 to 126.
        // 0x80 lies outside the range of steps and shows as no offset.
        value = code + kNoOffset;
    } else if (code > 0x80) {
        value = code - 129;
    } else {
        value = kNoOffset;
    }
    pStatus->value = value;
    Trace("C_VRM_VOLTAGE_ITEM::GetItem pStatus->value = 0x%x\n", value);
    pStatus->status = STATUS_OK;
}

void C_VRM_VOLTAGE_ITEM::SetItem(ItemStatus* pStatus) {
    Trace("C_VRM_VOLTAGE_ITEM::SetItem pStatus->value = 0x%x\n", pStatus->value);
    const int32_t index = pStatus->value;
    // Nothing stored: the setting lives in the regulator.
    CheckStoreApply(pStatus, IndexInRange(index), std::nullopt,
                    [&] { return FixedVoltage() ? SetFixed(index) : SetOffset(index); });
}

bool C_VRM_VOLTAGE_ITEM::WriteOffsets(uint8_t value) {
    for (uint8_t i = 0; i < row_->offsetRegCount; ++i)
        if (hw::SmbusWriteByte(kController, row_->offsetRegs[i], value) != hw::HW_STATUS_SUCCESS) return false;
    return true;
}

// Manual VID in force, offset off; a code past the highest VID puts the rest
// into the offset registers and enables them.
bool C_VRM_VOLTAGE_ITEM::SetFixed(int32_t index) {
    if (hw::SmbusUpdateByte(kController, ModeReg1, 0, kModeManualVid) != hw::HW_STATUS_SUCCESS) return false;
    if (hw::SmbusUpdateByte(kController, ModeReg2, kModeOffsetEnable, 0) != hw::HW_STATUS_SUCCESS) return false;
    ModeValue2 &= ~kModeOffsetEnable;
    int32_t code = kFirstCode + index - savedDefault;
    if (code > kLastCode) {
        if (!WriteOffsets(static_cast<uint8_t>(code - kLastCode))) return false;
        if (hw::SmbusUpdateByte(kController, ModeReg2, 0, kModeOffsetEnable) != hw::HW_STATUS_SUCCESS) return false;
        ModeValue2 |= kModeOffsetEnable;
        code = kLastCode;
    }
    if (hw::SmbusWriteByte(kController, VoltageReg, static_cast<uint8_t>(code)) != hw::HW_STATUS_SUCCESS) return false;
    Trace("C_VRM_VOLTAGE_ITEM::SetItem Code : 0x%x\n", code);
    return true;
}

// The processor's own VID, plus a signed step count.
bool C_VRM_VOLTAGE_ITEM::SetOffset(int32_t index) {
    const uint8_t step = static_cast<uint8_t>(index - kNoOffset);
    if (hw::SmbusUpdateByte(kController, ModeReg1, kModeManualVid, 0) != hw::HW_STATUS_SUCCESS) return false;
    if (hw::SmbusUpdateByte(kController, ModeReg2, 0, kModeOffsetEnable) != hw::HW_STATUS_SUCCESS) return false;
    if (!WriteOffsets(step)) return false;
    Trace("C_VRM_VOLTAGE_ITEM::SetItem Code : 0x%x\n", step);
    return true;
}

}  // namespace plugin
