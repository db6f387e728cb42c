// The chipset's ACPI PM1a event block (status word at +0, enable word at +2)
// and its SMI enable register at +0x30, in I/O space at the ACPI base.
// Status bits are write-one-to-clear. Bit 7 of the SMI enable register is
// the operating system's "lock released" doorbell to the firmware: writing 1
// rings it, and it reads back as 0.
#pragma once
#include <cstdint>
#include <functional>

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

}  // namespace sim
