// The ACPI global lock in the FACS, shared with the BIOS's SMI handlers and
// the operating system, and the PM1a event block that signals it. A caller
// that took the lock releases it on every path, and never acquires twice
// without a release between.
#pragma once
#include <cstdint>

namespace firmware {

inline constexpr uint32_t kGlobalLockPending = 0x1;
inline constexpr uint32_t kGlobalLockOwned = 0x2;
inline constexpr uint32_t kFacsGlobalLockOffset = 16;
inline constexpr uint32_t kFacsMappedSize = 24;
inline constexpr uint32_t kPm1GlobalLockEnableBit = 0x00200000;  // enable word (bits 31..16), bit 5
inline constexpr uint8_t kPm1GlobalLockBit = 0x20;                // GBL_STS / GBL_EN in their low bytes
inline constexpr uint16_t kPm1SmiEnableOffset = 0x30;
inline constexpr uint8_t kSmiEnableLockRelease = 0x80;
inline constexpr uint32_t kGlobalLockEnableWaits = 10000;
// How long an item waits for the lock before it gives up: 3000 attempts 1 ms apart.
inline constexpr uint32_t kItemLockAttempts = 3000;

// The PM1a event block port from the FADT (low 16 bits of offset 56), 0 if unknown.
uint16_t GetPm1EventPort();
// 1 once the global lock enable bit is set, 0 after that many further 1 ms polls (0 = no limit).
uint32_t WaitGlobalLockEnabled(uint32_t attempts);
// 1 when the lock was taken within that many attempts 1 ms apart (0 = no limit), else 0.
uint32_t AcquireGlobalLock(uint32_t attempts);
void ReleaseGlobalLock();

// Forgets the FADT values found so far; one part of ResetDiscovery (firmware/discovery.h).
void ForgetGlobalLockTables();

// The lock taken for one scope: acquired with that many attempts (as
// AcquireGlobalLock) and, when taken, released on every way out of the scope.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(uint32_t attempts) : held_(AcquireGlobalLock(attempts) != 0) {}
    ~GlobalLockGuard() {
        if (held_) ReleaseGlobalLock();
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    bool Held() const { return held_; }

private:
    bool held_;
};

}  // namespace firmware
