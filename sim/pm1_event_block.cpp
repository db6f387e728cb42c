/*
 * Simulates the ACPI event registers as a port device that splits each access into bytes, so 8, 16
 * and 32-bit accesses share the same register rules. Port traffic comes in through In and Out,
 * while the simulated hardware and firmware use the Pm1EventBlock interface on the same state. Two
 * optional listeners let the firmware side react in the middle of an access, and their place in
 * the sequence decides which values they see.
 */
#include "sim/pm1_event_block.h"

#include <stdexcept>

#include "sim/board.h"
#include "sim/chipset_layout.h"

namespace sim {
namespace {

class Pm1EventBlockDevice : public Device, public PortDevice, public Pm1EventBlock {
public:
    const char* Name() const override { return "pm1-event-block"; }
    void Attach(Board& board) override {
        board.Ports().Attach(chipset::kAcpiIoBase, chipset::kAcpiIoBase + 3, this);
        // The SMI enable register has its own range; the ports between the two are left to other
        // devices.
        board.Ports().Attach(chipset::kAcpiIoBase + pm1::kSmiEnableOffset,
                             chipset::kAcpiIoBase + pm1::kSmiEnableOffset + 3, this);
    }

    // Byte lanes: +0/+1 status, +2/+3 enable, +0x30..+0x33 SMI enable.
    uint32_t In(uint16_t port, unsigned size) override {
        // Called before the value is assembled, so whatever the listener changes shows up in this
        // same read. Narrower reads do not trigger it.
        if (Offset(port) == 0 && size == 4 && blockRead_) blockRead_();
        uint32_t value = 0;
        for (unsigned i = 0; i < size && i < 4; ++i) value |= uint32_t{ReadByte(Offset(port) + i)} << (8 * i);
        return value;
    }
    void Out(uint16_t port, uint32_t value, unsigned size, const KesmoRegisterImage*) override {
        // Lanes go from low to high: a 32-bit write of 0x01200020 at +0 clears status bit 5, then
        // sets the enable word to 0x0120.
        for (unsigned i = 0; i < size && i < 4; ++i) WriteByte(Offset(port) + i, static_cast<uint8_t>(value >> (8 * i)));
    }

    uint16_t Status() const override { return status_; }
    uint16_t Enable() const override { return enable_; }
    uint32_t SmiEnable() const override { return smiEnable_; }
    // Bits accumulate until software writes 1 to them through the port.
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
        // Offsets below 0x30 wrap to huge unsigned values and fail the lane test, so an access
        // running past +3 reads 0xFF there.
        const uint32_t lane = offset - pm1::kSmiEnableOffset;
        return lane < 4 ? static_cast<uint8_t>(smiEnable_ >> (8 * lane)) : 0xFF;
    }

    void WriteByte(uint32_t offset, uint8_t value) {
        switch (offset) {
        // The inverted value keeps its upper byte all ones, so the other half of the status word
        // is untouched.
        case 0: status_ &= static_cast<uint16_t>(~value); return;            // write one to clear
        case 1: status_ &= static_cast<uint16_t>(~(uint16_t{value} << 8)); return;
        case 2: enable_ = static_cast<uint16_t>((enable_ & 0xFF00) | value); return;
        case 3: enable_ = static_cast<uint16_t>((enable_ & 0x00FF) | uint16_t{value} << 8); return;
        default: break;
        }
        const uint32_t lane = offset - pm1::kSmiEnableOffset;
        if (lane >= 4) return;
        uint32_t byte = value;
        // The doorbell bit is stripped before the store, so it reads back as 0: writing 0xA3 rings
        // once and stores 0x23. The listener runs before the store and still sees the previous low
        // byte.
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

}  // namespace

// Looks the device up on the current board at each call, and throws instead of returning null.
Pm1EventBlock& BoardPm1EventBlock() {
    auto* device = Board::Instance().Find<Pm1EventBlockDevice>();
    if (device == nullptr) throw std::logic_error("the board has no PM1 event block");
    return *device;
}

}  // namespace sim

using sim::Pm1EventBlockDevice;
SIM_DEVICE(Pm1EventBlockDevice, 6);
