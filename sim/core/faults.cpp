/*
 * Decides at each opportunity whether a fault fires, from one plan per kind: a skip-then-count
 * schedule or a random rate. Arming either mode cancels the other but keeps the kind's totals, as
 * Disarm does; Clear zeroes them.
 */
#include "sim/core/faults.h"

namespace sim {

void FaultLayer::Arm(FaultKind kind, uint32_t skip, uint32_t count) {
    Plan& p = plans_[Index(kind)];
    p.skip = skip;
    p.count = count;
    p.perMille = 0;
}

void FaultLayer::ArmRandom(FaultKind kind, uint32_t perMille) {
    Plan& p = plans_[Index(kind)];
    p.skip = 0;
    p.count = 0;
    p.perMille = perMille > 1000 ? 1000 : perMille;
}

void FaultLayer::Disarm(FaultKind kind) {
    const Plan kept = plans_[Index(kind)];
    plans_[Index(kind)] = Plan{};
    plans_[Index(kind)].injected = kept.injected;
    plans_[Index(kind)].checks = kept.checks;
}

void FaultLayer::Clear() {
    for (auto& p : plans_) p = Plan{};
}

bool FaultLayer::Fire(FaultKind kind) {
    Plan& p = plans_[Index(kind)];
    ++p.checks;
    bool fire = false;
    if (p.perMille != 0) {
        // Only random plans draw a number, so checks of scheduled kinds leave the seeded sequence
        // where it was.
        fire = std::uniform_int_distribution<uint32_t>(0, 999)(rng_) < p.perMille;
    } else if (p.count != 0) {
        // Arm(kind, 2, 1) passes two checks, fires on the third, then stays quiet at count 0.
        if (p.skip != 0) {
            --p.skip;
        } else {
            fire = true;
            if (p.count != 0xFFFFFFFFu) --p.count;
        }
    }
    if (fire) ++p.injected;
    return fire;
}

}  // namespace sim
