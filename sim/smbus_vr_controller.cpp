// The CPU core and graphics voltage regulator controller at SMBus 0x20: a
// file of byte registers (mode, voltage and offset registers of its two
// outputs, load-line, current, frequency and phase settings). Each output
// follows the processor's SVID request until a manual VID is put in force,
// and adds its offset register when the offset is enabled.
#include "sim/smbus_controller.h"
#include "sim/smbus_regulators.h"

namespace sim {

void VrController::Attach(Board& board) {
    if (!board.Profile().vrController) return;
    // How the board's configuration left the outputs: fixed-voltage or offset programming.
    const uint8_t mode1 = board.Profile().vrFixedVoltage ? kModeFixedVoltage : 0;
    Poke(kCore.mode1, mode1);
    Poke(kGraphics.mode1, mode1);
    if (auto* bus = board.Find<SmbusHostController>()) bus->AttachDevice(this);
}

int32_t VrController::OutputMillivolts(const VrOutputRegisters& output) const {
    const uint8_t mode1 = static_cast<uint8_t>(Peek(output.mode1));
    const uint8_t mode2 = static_cast<uint8_t>(Peek(output.mode2));
    const uint8_t vid = (mode1 & kModeManualVid) ? static_cast<uint8_t>(Peek(output.vid)) : output.requestedVid;
    int32_t mv = VidMillivolts(vid);
    if (mode2 & kModeOffsetEnable) mv += 5 * static_cast<int8_t>(Peek(output.offsets[0]));
    return mv < 0 ? 0 : mv;
}

}  // namespace sim

using sim::VrController;
SIM_DEVICE(VrController, 21);
