// The processor's memory-mapped page at 0xFEDC5000 holding the graphics
// ratio registers: +0x994 the ratio override (0xFF = none), +0x998 the
// graphics part's maximum ratio (units of 50 MHz).
#pragma once
#include "sim/core/board.h"

namespace sim {

class GraphicsRatioRegisters : public Device {
public:
    const char* Name() const override { return "graphics-ratio-registers"; }
    void Attach(Board& board) override;
    // The ratio override (not the fused maximum).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

private:
    Board* board_ = nullptr;
};

}  // namespace sim
