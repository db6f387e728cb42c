/*
 * Serves the fan items: drive mode and low-speed control per header, temperatures supplied by
 * software, and the choice of sources for a controller. Reads come from the setup variables, a
 * sense pin or a stored value. Writes check the caller's input first, and those that reach the
 * hardware do so under the global lock. Where an item takes the lock itself and does not get it,
 * it returns with the status as the caller passed it.
 */
#include "items/fan/fan_items.h"

#include "firmware/global_lock.h"
#include "hw/pch_gpio.h"
#include "hw/sio_gpio.h"
#include "hw/super_io.h"
#include "hw/super_io_hwm.h"
#include "items/fan/fan_channels.h"
#include "model/host_block.h"
#include "platform/trace.h"

namespace plugin {
namespace {

// The header a mode item serves: a row with a bank and the item's fan number.
const FanHeader* FindHeaderByFanNumber(uint8_t fanNumber) {
    for (const FanHeader& h : FanHeaderTable)
        if (h.bank != 0 && h.fanNumber == fanNumber) return &h;
    return nullptr;
}

// The pin's level; false when it cannot be read (a chipset pad whose page cannot be mapped).
bool ReadPinLevel(const FanGpioRef& pin, bool* high) {
    // Only the chipset pad read can fail; the Super I/O path always reports success.
    if (pin.kind == kFanPinChipsetPad) return hw::PchGpioReadInputLevel(pin.chipsetPad, high);
    *high = hw::OemLib::ReadSioGpioLevel(pin.superIoPin);
    return true;
}

}  // namespace

void C_FAN_CONTROL_SETUP_ITEM::SetItem(ItemStatus* pStatus) {
    // The range is tested before the cast to unsigned, which would turn -1 into 0xFFFFFFFF.
    const bool accepted = pStatus->value >= 0 && pStatus->value <= kHighestControl;
    CheckStoreApply(pStatus, accepted, static_cast<uint32_t>(pStatus->value), NothingToApply);
}

void C_FAN_AUTO_DETECT_ITEM::GetItem(ItemStatus* pStatus) {
    Trace("Group04 Auto detect - GetItem 0x%x.\n", GetId());
    uint8_t mode = 0;
    bool known = false;
    {
        // The inner scope limits the lock to the reading of the variables; the answer is built
        // after it ends.
        firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
        if (!lock.Held()) return;
        known = GetFanModeFromNVRAM(fanNumber_, 1, kFanSetupRecordSize * setupRecord_, 1, &mode);
    }
    if (!known) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    // The CPU header has a shift of 1 and so reports 0 for PWM and 1 for DC. The other headers
    // report 1 and 2 unchanged.
    pStatus->value = mode - reportedShift_;
    pStatus->status = STATUS_OK;
}

// Reports the mode the header is in now, from the level of its sense pin, not the one stored in
// setup. The numbering also differs from the drive-mode item: 1 is PWM and 0 is DC.
void C_FAN_EQ_MODE_ITEM::GetItem(ItemStatus* pStatus) {
    Trace("Group04 EQ mode - GetItem 0x%x, ", GetId());
    const FanHeader* header = FindHeaderByFanNumber(fanNumber_);
    if (header == nullptr || header->modeSensePin.flag == 0) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    bool high = false;
    if (!ReadPinLevel(header->modeSensePin, &high)) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->value = high ? 1 : 0;
    Trace("Mode %d (PWM=1, DC=0).\n", pStatus->value);
    pStatus->status = STATUS_OK;
}

void C_FAN_EQ_MODE_ITEM::SetItem(ItemStatus* pStatus) {
    // The block holds the low-speed switch in byte 0 and the drive mode in byte 1. All of it is
    // read before dataSize is overwritten with the answer's size, since the check needs the
    // caller's value.
    const bool blockReadable = pStatus->data != nullptr && pStatus->dataSize >= 2;
    const uint8_t lowSpeed = BlockByte(*pStatus, 0);
    const uint8_t mode = BlockByte(*pStatus, 1);
    pStatus->dataSize = kAnsweredDataSize;
    Trace("Group04 EQ mode - SetItem 0x%x.\n", GetId());
    const FanHeader* header = FindHeaderByFanNumber(fanNumber_);
    if (header == nullptr || header->modeSensePin.flag == 0 || !blockReadable) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;
    // The pump's second mode pin is of the chipset kind, so its registers are left alone. The same
    // goes for a switch value other than 0 or 1, and the status is still STATUS_OK.
    if (header->modePin2.kind == kFanPinSuperIo && (lowSpeed == 0 || lowSpeed == 1)) {
        if (lowSpeed == 1) {
            hw::SioSetBits(kFanLowSpeedLdn, kFanLowSpeedRegister, lowSpeedBit_);
        } else {
            hw::SioClearBits(kFanLowSpeedLdn, kFanLowSpeedRegister, lowSpeedBit_);
        }
        // Cleared whether low speed is being turned on or off.
        if (aux1_ == Aux1Extra::Yes) hw::SioClearBits(kFanLowSpeedLdn, kFanAux1ExtraRegister, kFanAux1ExtraBit);
        // The drive mode is applied only when low speed is turned off; with low speed on, byte 1
        // of the block has no effect.
        if (lowSpeed == 0 && header->modePin1.kind == kFanPinSuperIo) {
            if (mode == 0) {
                Trace("DC Mode\n");
                hw::OemLib::ConfigSioGpio(header->modePin1.superIoPin, 0, 0);
                hw::OemLib::ConfigSioGpio(header->modePin2.superIoPin, 0, 0);
            } else if (mode == 1) {
                Trace("PWM MODE\n");
                hw::OemLib::ConfigSioGpio(header->modePin1.superIoPin, 0, 1);
                hw::OemLib::ConfigSioGpio(header->modePin2.superIoPin, 1, 0);
            }
        }
    }
    pStatus->status = STATUS_OK;
}

void C_FAN_SOURCE_ITEM::SetItem(ItemStatus* pStatus) {
    Trace("SW Call SetItem 0x04060022.\n");
    // The words come in pairs of table row and temperature, so an odd count is refused before any
    // register is touched. An empty block succeeds without routing anything.
    const uint32_t n = BlockWordCount(*pStatus);
    if (n % 2 != 0) {
        Trace("Error: Wrong input buffer size = %d.\n", n);
        pStatus->status = STATUS_FAILED;
        return;
    }
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;
    hw::SioClearBits(kFanUpdateLdn, kFanUpdateRegister, kFanUpdateBit);
    bool allApplied = true;
    for (uint32_t k = 0; k < n / 2; ++k) {
        // Only the low byte counts: a word of 0x0105 selects row 5.
        const uint8_t row = BlockWord(*pStatus, 2 * k) & 0xFF;
        const uint8_t temperature = BlockWord(*pStatus, 2 * k + 1) & 0xFF;
        const uint8_t bank = row < FanHeaderTable.size() ? FanHeaderTable[row].bank : 0;
        Trace("Fan %d Bank = 0x%x, Temperature = %d.\n", row, bank, temperature);
        uint8_t reg = 0;
        if (row >= FanHeaderTable.size() || !FanSoftwareTemperatureRegister(bank, reg)) {
            Trace("Error: Wrong Fan %d Bank = 0x%x.\n", row, bank);
            allApplied = false;
            // Pairs before the bad one stay applied and those after it are ignored. With the
            // second of three pairs wrong, only the first takes effect and the item reports
            // STATUS_FAILED.
            break;
        }
        // The temperature is in place before the controller is pointed at it, so the controller
        // does not start from an older value.
        hw::HwmWriteReg(kSoftwareTemperatureBank, reg, temperature);
        FanSetMultiSource(bank, false);
        FanWriteSourceCode(bank, kFanSource1Register, FanSoftwareSourceCode(bank));
    }
    // Reached after a bad pair as well, so the update bit is set again on either outcome.
    hw::SioSetBits(kFanUpdateLdn, kFanUpdateRegister, kFanUpdateBit);
    pStatus->status = allApplied ? STATUS_OK : STATUS_FAILED;
}

void C_FAN_MULTI_SOURCE_ITEM::SetItem(ItemStatus* pStatus) {
    Trace("Group04 MultiSource Switch - SetItem 0x%x.\n", GetId());
    const uint32_t n = BlockWordCount(*pStatus);
    Trace("bSourceCnt = %08X.\n", n);
    // A row without a source asks for no change, which counts as success.
    if (n < 2) {
        pStatus->status = STATUS_OK;
        return;
    }
    // Words at or past the count are never read.
    const uint32_t row = BlockWord(*pStatus, 0) & 0xFF;
    const uint32_t s1 = BlockWord(*pStatus, 1);
    const uint32_t s2 = n > 2 ? BlockWord(*pStatus, 2) : 0;
    const uint32_t s3 = n > 3 ? BlockWord(*pStatus, 3) : 0;
    FanSourceResult result;
    // n - 1 is the number of sources: 4 words give three and 3 words give two. Every other count,
    // 2 or 5 and more, uses the first source alone.
    if (n - 1 == 3) {
        Trace("FanId = %d, Source1 = 0x%x, Source2 = 0x%x, Source3 = 0x%x.\n", row, s1, s2, s3);
        result = SetFanTempSources(kSingleSourceNone, row, s1, s2, s3);
    } else if (n - 1 == 2) {
        Trace("FanId = %d, Source1 = 0x%x, Source2 = 0x%x.\n", row, s1, s2);
        result = SetFanTempSources(kSingleSourceNone, row, s1, s2, 0);
    } else {
        Trace("FanId = %d, Source1 = 0x%x.\n", row, s1);
        result = SetFanTempSources(s1, row, 0, 0, 0);
    }
    // A refused lock, row or source all come back as STATUS_FAILED.
    pStatus->status = result == FanSourceResult::Applied ? STATUS_OK : STATUS_FAILED;
}

void C_FAN_EXT_TEMP_ITEM::GetItem(ItemStatus* pStatus) {
    // Until a first SetItem there is no temperature to report, and the marker value itself is not
    // returned.
    if (stored_ == kNeverSet) {
        pStatus->status = STATUS_FAILED;
        return;
    }
    pStatus->value = stored_;
    pStatus->status = STATUS_OK;
}

void C_FAN_EXT_TEMP_ITEM::SetItem(ItemStatus* pStatus) {
    // Kept for later GetItem calls only. No controller register is written here; C_FAN_SOURCE_ITEM
    // does that for software temperatures.
    stored_ = pStatus->value;
    firmware::GlobalLockGuard lock(firmware::kItemLockAttempts);
    if (!lock.Held()) return;
    pStatus->status = STATUS_OK;
}

}  // namespace plugin
