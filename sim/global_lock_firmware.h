// The firmware's side of the ACPI global lock: SMI handlers that take the
// lock word in the FACS while they drive shared hardware. A test makes the
// firmware hold the lock across a number of the operating system's sleeps,
// or ask for it while the OS holds it (then it marks the lock pending and
// takes it when the OS rings the release doorbell).
#pragma once
#include <cstdint>

namespace sim {

class GlobalLockFirmware {
public:
    static constexpr uint32_t kForever = 0xFFFFFFFF;
    virtual ~GlobalLockFirmware() = default;

    // Takes the lock now (false when the OS owns it: then it marks it pending,
    // as WantLock does) and gives it back after that many 1 ms sleeps of the OS.
    virtual bool HoldLock(uint32_t sleeps) = 0;
    // Asks for the lock: takes it when free, else marks it pending and waits
    // for the doorbell. Once taken it is held for `sleeps` sleeps.
    virtual void WantLock(uint32_t sleeps) = 0;
    virtual bool Owns() const = 0;
    // Times the firmware gave the lock back with the pending bit set (the
    // OS then sees the global lock status bit).
    virtual uint32_t PendingReleases() const = 0;
};

GlobalLockFirmware& BoardGlobalLockFirmware();

// The operating system's locked compare-exchange (the libraries' only one).
// One that sets the owned bit of the FACS lock word is an acquire attempt
// and counted as such; releases and other words are not counted.
uint32_t OsLockedCompareExchange(volatile uint32_t* target, uint32_t exchange, uint32_t comparand);

}  // namespace sim
