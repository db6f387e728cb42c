// The seeded fault layer. Devices ask it whether to misbehave at a given
// point; the same seed and plan give the same faults, and every fault it
// injects is counted.
#pragma once
#include <array>
#include <cstdint>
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
    Count_
};
inline constexpr uint32_t kFaultKindCount = static_cast<uint32_t>(FaultKind::Count_);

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

private:
    struct Plan {
        uint32_t skip = 0;
        uint32_t count = 0;
        uint32_t perMille = 0;
        uint64_t injected = 0;
    };
    static uint32_t Index(FaultKind k) { return static_cast<uint32_t>(k); }

    std::array<Plan, kFaultKindCount> plans_{};
    std::mt19937 rng_{1};
};

}  // namespace sim
