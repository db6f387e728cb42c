// The processor's identification leaves the libraries ask for: leaf 0 (the
// highest leaf) and leaf 6 (thermal and power management; EAX bit 1 turbo).
#include "sim/cpu/cpuid_leaves.h"

#include "sim/core/board.h"

namespace sim {
namespace {

constexpr uint32_t kHighestLeaf = 0x20;
// EAX of leaf 6: bit 0 digital thermal sensor, 1 turbo, 2 always-running APIC timer, 4 power limit
// notification, 5-7 extended clock modulation, package thermal management, hardware P-states.
constexpr uint32_t kLeaf6Eax = 0x000000F5;
constexpr uint32_t kTurboAvailable = 1u << 1;

}  // namespace
void CpuidLeaves::Attach(Board& board) {
    const bool turbo = board.Profile().cpuidTurbo;
    board.SetCpuidHandler([turbo](uint32_t leaf, uint32_t, uint32_t out[4]) {
        if (leaf == 0) out[0] = kHighestLeaf;
        if (leaf == 6) out[0] = kLeaf6Eax | (turbo ? kTurboAvailable : 0);
    });
}

}  // namespace sim
