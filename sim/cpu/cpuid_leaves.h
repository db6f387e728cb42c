// The processor's identification leaves the libraries ask for: leaf 0 (the
// highest leaf) and leaf 6 (thermal and power management; EAX bit 1 turbo).
#pragma once
#include "sim/core/board.h"

namespace sim {

class CpuidLeaves : public Device {
public:
    const char* Name() const override { return "cpuid"; }
    void Attach(Board& board) override;
};

}  // namespace sim
