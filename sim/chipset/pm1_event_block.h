// The chipset's ACPI PM1a event block (status word at +0, enable word at +2)
// and its SMI enable register at +0x30, in I/O space at the ACPI base.
// Status bits are write-one-to-clear. Bit 7 of the SMI enable register is
// the operating system's "lock released" doorbell to the firmware: writing 1
// rings it, and it reads back as 0.
#pragma once
#include <cstdint>
#include <functional>
#include "sim/core/board.h"
#include "sim/core/state_fields.h"

namespace sim {

namespace pm1 {
inline constexpr uint16_t kTimerStatus = 0x0001;
inline constexpr uint16_t kBusMasterStatus = 0x0010;
inline constexpr uint16_t kGlobalLockStatus = 0x0020;  // GBL_STS
inline constexpr uint16_t kPowerButtonStatus = 0x0100;
inline constexpr uint16_t kWakeStatus = 0x8000;
inline constexpr uint16_t kGlobalLockEnable = 0x0020;  // GBL_EN in the enable word
inline constexpr uint16_t kPowerButtonEnable = 0x0100;
inline constexpr uint32_t kSmiEnableOffset = 0x30;
inline constexpr uint32_t kSmiLockReleaseDoorbell = 0x80;
}  // namespace pm1

class Pm1EventBlock {
public:
    virtual ~Pm1EventBlock() = default;
    virtual uint16_t Status() const = 0;
    virtual uint16_t Enable() const = 0;
    virtual uint32_t SmiEnable() const = 0;
    // Hardware events latch status bits.
    virtual void RaiseStatus(uint16_t bits) = 0;
    virtual void SetEnable(uint16_t word) = 0;
    // How often the doorbell rang; the firmware's listener hears each ring.
    virtual uint32_t DoorbellRings() const = 0;
    virtual void SetDoorbellListener(std::function<void()> listener) = 0;
    // Hears each read of the whole event block (status and enable at once), the OS's look at the
    // global lock enable bit before it tries the lock.
    virtual void SetEventBlockReadListener(std::function<void()> listener) = 0;
};

Pm1EventBlock& BoardPm1EventBlock();

class Pm1EventBlockDevice : public Device, public PortDevice, public Pm1EventBlock {
public:
    const char* Name() const override { return "pm1-event-block"; }
    // The status, enable and SMI enable words (not how often the doorbell rang).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override {
        fields.Field(status_);
        fields.Field(enable_);
        fields.Field(smiEnable_);
    }
    void Attach(Board& board) override {
        board.Ports().Attach(chipset::kAcpiIoBase, chipset::kAcpiIoBase + 3, this);
        board.Ports().Attach(chipset::kAcpiIoBase + pm1::kSmiEnableOffset,
                             chipset::kAcpiIoBase + pm1::kSmiEnableOffset + 3, this);
    }

    // Byte lanes: +0/+1 status, +2/+3 enable, +0x30..+0x33 SMI enable.
    uint32_t In(uint16_t port, unsigned size) override {
        if (Offset(port) == 0 && size == 4 && blockRead_) blockRead_();
        uint32_t value = 0;
        for (unsigned i = 0; i < size && i < 4; ++i) value |= uint32_t{ReadByte(Offset(port) + i)} << (8 * i);
        return value;
    }
    void Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage*) override {
        for (unsigned i = 0; i < size && i < 4; ++i) WriteByte(Offset(port) + i, static_cast<uint8_t>(value >> (8 * i)));
    }

    uint16_t Status() const override { return status_; }
    uint16_t Enable() const override { return enable_; }
    uint32_t SmiEnable() const override { return smiEnable_; }
    void RaiseStatus(uint16_t bits) override { status_ |= bits; }
    void SetEnable(uint16_t word) override { enable_ = word; }
    uint32_t DoorbellRings() const override { return rings_; }
    void SetDoorbellListener(std::function<void()> listener) override { doorbell_ = std::move(listener); }
    void SetEventBlockReadListener(std::function<void()> listener) override { blockRead_ = std::move(listener); }

private:
    static uint32_t Offset(uint16_t port) { return port - chipset::kAcpiIoBase; }

    uint8_t ReadByte(uint32_t offset) const {
        switch (offset) {
        case 0: return static_cast<uint8_t>(status_);
        case 1: return static_cast<uint8_t>(status_ >> 8);
        case 2: return static_cast<uint8_t>(enable_);
        case 3: return static_cast<uint8_t>(enable_ >> 8);
        default: break;
        }
        const uint32_t lane = offset - pm1::kSmiEnableOffset;
        return lane < 4 ? static_cast<uint8_t>(smiEnable_ >> (8 * lane)) : 0xFF;
    }

    void WriteByte(uint32_t offset, uint8_t value) {
        switch (offset) {
        case 0: status_ &= static_cast<uint16_t>(~value); return;            // write one to clear
        case 1: status_ &= static_cast<uint16_t>(~(uint16_t{value} << 8)); return;
        case 2: enable_ = static_cast<uint16_t>((enable_ & 0xFF00) | value); return;
        case 3: enable_ = static_cast<uint16_t>((enable_ & 0x00FF) | uint16_t{value} << 8); return;
        default: break;
        }
        const uint32_t lane = offset - pm1::kSmiEnableOffset;
        if (lane >= 4) return;
        uint32_t byte = value;
        if (lane == 0 && (byte & pm1::kSmiLockReleaseDoorbell)) {
            byte &= ~pm1::kSmiLockReleaseDoorbell;
            ++rings_;
            if (doorbell_) doorbell_();
        }
        smiEnable_ = (smiEnable_ & ~(0xFFu << (8 * lane))) | byte << (8 * lane);
    }

    // After the OS took over ACPI: power button and global lock events enabled.
    uint16_t status_ = 0;
    uint16_t enable_ = pm1::kPowerButtonEnable | pm1::kGlobalLockEnable;
    // Global SMI enable, end of SMI, APM command port SMIs.
    uint32_t smiEnable_ = 0x00000023;
    uint32_t rings_ = 0;
    std::function<void()> doorbell_;
    std::function<void()> blockRead_;
};

}  // namespace sim
