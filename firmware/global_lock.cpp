#include "firmware/global_lock.h"

#include <cstring>
#include <optional>

#include "firmware/acpi_tables.h"
#include "hw/phys_mapping.h"
#include "hw/port_io.h"
#include "platform/little_endian.h"
#include "platform/os.h"

namespace firmware {

namespace {

// Kept for the life of the library once non-zero.
uint8_t g_fadtCopy[4096];
uint16_t g_pm1EventPort = 0;
uint32_t g_facsAddress = 0;

constexpr uint32_t kReleaseMappingTries = 3;

uint32_t FadtCopyU32(uint32_t offset) { return le::Load32(g_fadtCopy + offset); }

uint32_t FacsAddress() {
    if (g_facsAddress == 0 && ReadAcpiTable(kAcpiSignatureFacp, g_fadtCopy, sizeof g_fadtCopy) != 0)
        g_facsAddress = FadtCopyU32(acpi::kFadtFacsOffset);
    return g_facsAddress;
}

volatile uint32_t* LockWord(const hw::PhysMapping& facs) {
    return reinterpret_cast<volatile uint32_t*>(facs.Bytes() + kFacsGlobalLockOffset);
}

void SetPortBits(uint16_t port, uint8_t bits) { hw::PortWriteByte(port, hw::PortReadByte(port) | bits); }

}  // namespace

uint16_t GetPm1EventPort() {
    if (g_pm1EventPort == 0 && ReadAcpiTable(kAcpiSignatureFacp, g_fadtCopy, sizeof g_fadtCopy) != 0)
        g_pm1EventPort = static_cast<uint16_t>(FadtCopyU32(acpi::kFadtPm1aEventBlockOffset));
    return g_pm1EventPort;
}

uint32_t WaitGlobalLockEnabled(uint32_t attempts) {
    const uint16_t port = GetPm1EventPort();
    if (port == 0) return 0;
    if (hw::PortReadDword(port) & kPm1GlobalLockEnableBit) return 1;
    for (uint32_t n = 0; attempts == 0 || n < attempts; ++n) {
        os::Sleep(1);
        if (hw::PortReadDword(port) & kPm1GlobalLockEnableBit) return 1;
    }
    return 0;
}

uint32_t AcquireGlobalLock(uint32_t attempts) {
    if (WaitGlobalLockEnabled(kGlobalLockEnableWaits) == 0) return 0;
    const uint32_t facsAddress = FacsAddress();
    if (facsAddress == 0) return 0;
    hw::PhysMapping facs(facsAddress, kFacsMappedSize);
    if (!facs) return 0;
    volatile uint32_t* word = LockWord(facs);
    uint32_t old = *word;
    for (uint32_t n = 0; attempts == 0 || n < attempts; ++n) {
        // Owned, or pending on top of someone else's ownership.
        const uint32_t next = (old & kGlobalLockOwned) ? (kGlobalLockOwned | kGlobalLockPending) : kGlobalLockOwned;
        const uint32_t found = os::InterlockedCompareExchange(word, next, old);
        if (found == old && (old & kGlobalLockOwned) == 0) return 1;
        os::Sleep(1);
        old = found;
    }
    return 0;
}

void ReleaseGlobalLock() {
    const uint32_t facsAddress = FacsAddress();
    if (facsAddress == 0) return;
    // A lock left owned shuts the firmware's handlers out for good: a refused mapping is tried again.
    std::optional<hw::PhysMapping> facs;
    for (uint32_t tries = 0; tries < kReleaseMappingTries && !(facs && *facs); ++tries)
        facs.emplace(facsAddress, kFacsMappedSize);
    if (!*facs) return;
    volatile uint32_t* word = LockWord(*facs);
    uint32_t old = *word;
    for (;;) {
        const uint32_t found = os::InterlockedCompareExchange(word, old & ~(kGlobalLockOwned | kGlobalLockPending), old);
        if (found == old) break;
        old = found;
    }
    if ((old & kGlobalLockPending) == 0) return;
    // Someone waits for the lock: tell them it is free.
    const uint16_t port = GetPm1EventPort();
    if (port == 0) return;
    SetPortBits(static_cast<uint16_t>(port + 2), kPm1GlobalLockBit);
    // Status bits are write-one-to-clear: acknowledge the lock's bit alone, so
    // that the operating system's other pending events in this byte survive.
    hw::PortReadByte(port);
    hw::PortWriteByte(port, kPm1GlobalLockBit);
    SetPortBits(static_cast<uint16_t>(port + kPm1SmiEnableOffset), kSmiEnableLockRelease);
}

void ForgetGlobalLockTables() {
    g_pm1EventPort = 0;
    g_facsAddress = 0;
    std::memset(g_fadtCopy, 0, sizeof g_fadtCopy);  // a shorter FADT must not show the words of the one before
}

}  // namespace firmware
