// The seeded fault layer. Devices ask it whether to misbehave at a given
// point; the same seed and plan give the same faults, and every fault it
// injects is counted.
#pragma once
#include <array>
#include <cstdint>
#include <iterator>
#include <random>

namespace sim {

enum class FaultKind : uint32_t {
    MapFailure,
    SmbusNack,
    MailboxBusy,
    MailboxReject,
    MailboxUnstableReadBack,
    FlashEraseFailure,
    FlashWriteFailure,
    FlashPartialWrite,
    FlashReadBitFlip,
    PowerCut,
    SmbusBusError,      // the transaction ends with a bus error
    SmbusNoCompletion,  // the controller goes idle without reporting the end
    SmbusReadNack,      // reads only are not acknowledged (a write after a failed read goes through)
    GlobalLockHeld,     // the firmware takes the global lock as the OS starts to acquire it, and keeps it a while
    VariableServiceAbsent,  // the BIOS's variable service leaves a request unanswered
    Count_
};
inline constexpr uint32_t kFaultKindCount = static_cast<uint32_t>(FaultKind::Count_);

// Every kind with its name and the device that asks for it (null: no device asks yet, so the
// kind can be armed but never fires; the tools refuse it).
struct FaultKindRow {
    FaultKind kind;
    const char* name;
    const char* checkedBy;
};
inline constexpr FaultKindRow kFaultKinds[] = {
    {FaultKind::MapFailure, "map_failure", "memory map"},
    {FaultKind::SmbusNack, "smbus_nack", "SMBus host controller"},
    {FaultKind::MailboxBusy, "mailbox_busy", "overclocking mailbox"},
    {FaultKind::MailboxReject, "mailbox_reject", "overclocking mailbox"},
    {FaultKind::MailboxUnstableReadBack, "mailbox_unstable", "overclocking mailbox"},
    {FaultKind::FlashEraseFailure, "flash_erase_failure", "flash chip"},
    {FaultKind::FlashWriteFailure, "flash_write_failure", "flash chip"},
    {FaultKind::FlashPartialWrite, "flash_partial_write", "flash chip"},
    {FaultKind::FlashReadBitFlip, "flash_read_bitflip", "flash chip"},
    {FaultKind::PowerCut, "power_cut", "flash chip"},
    {FaultKind::SmbusBusError, "smbus_bus_error", "SMBus host controller"},
    {FaultKind::SmbusNoCompletion, "smbus_no_completion", "SMBus host controller"},
    {FaultKind::SmbusReadNack, "smbus_read_nack", "SMBus host controller"},
    {FaultKind::GlobalLockHeld, "global_lock_held", "global lock firmware"},
    {FaultKind::VariableServiceAbsent, "variable_service_absent", "BIOS variable service"},
};
static_assert(std::size(kFaultKinds) == kFaultKindCount);
constexpr bool FaultKindRowsInOrder() {
    for (uint32_t i = 0; i < kFaultKindCount; ++i)
        if (static_cast<uint32_t>(kFaultKinds[i].kind) != i || kFaultKinds[i].name == nullptr) return false;
    return true;
}
static_assert(FaultKindRowsInOrder());

class FaultLayer {
public:
    void Seed(uint32_t seed) { rng_.seed(seed); }

    // After `skip` opportunities, fire on the next `count` (count 0xFFFFFFFF: forever).
    void Arm(FaultKind kind, uint32_t skip, uint32_t count);
    // Fire on each opportunity with probability perMille/1000, from the seeded generator.
    void ArmRandom(FaultKind kind, uint32_t perMille);
    void Disarm(FaultKind kind);
    void Clear();

    // Asked by a device at each opportunity for the fault.
    bool Fire(FaultKind kind);
    uint64_t Injected(FaultKind kind) const { return plans_[Index(kind)].injected; }
    // Opportunities the devices gave the kind, armed or not.
    uint64_t Checks(FaultKind kind) const { return plans_[Index(kind)].checks; }

private:
    struct Plan {
        uint32_t skip = 0;
        uint32_t count = 0;
        uint32_t perMille = 0;
        uint64_t injected = 0;
        uint64_t checks = 0;
    };
    static uint32_t Index(FaultKind k) { return static_cast<uint32_t>(k); }

    std::array<Plan, kFaultKindCount> plans_{};
    std::mt19937 rng_{1};
};

}  // namespace sim
