// The processor's memory-mapped page at 0xFEDC5000 holding the graphics
// ratio registers: +0x994 the ratio override (0xFF = none), +0x998 the
// graphics part's maximum ratio (units of 50 MHz).
#include "sim/cpu/graphics_ratio_registers.h"

#include "sim/core/board.h"
#include "sim/core/state_fields.h"

namespace sim {
namespace {

constexpr uint64_t kPageBase = 0xFEDC5000;
constexpr uint64_t kRatioOverride = kPageBase + 0x994;
constexpr uint64_t kMaxRatio = kPageBase + 0x998;

}  // namespace
void GraphicsRatioRegisters::Attach(Board& board) {
    board_ = &board;
    board.Memory().AddRegion("graphics ratio registers", kPageBase, 0x1000);
    const uint8_t none = 0xFF;
    const uint8_t max = board.Profile().integratedGraphics ? 33 : 0;  // 1.65 GHz
    board.Memory().Write(kRatioOverride, &none, 1);
    board.Memory().Write(kMaxRatio, &max, 1);
}

void GraphicsRatioRegisters::LiveState(StateFields& fields) {
    uint8_t ratio = 0;
    board_->Memory().Read(kRatioOverride, &ratio, 1);
    fields.Field(ratio);
    if (fields.Loading()) board_->Memory().Write(kRatioOverride, &ratio, 1);
}

}  // namespace sim
