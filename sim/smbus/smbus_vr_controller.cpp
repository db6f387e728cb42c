// The CPU core and graphics voltage regulator controller at SMBus 0x20: a
// file of byte registers (mode, voltage and offset registers of its two
// outputs, load-line, current, frequency and phase settings). Each output
// follows the processor's SVID request until a manual VID is put in force,
// and adds its offset register when the offset is enabled.
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_vr_controller.h"

#include "sim/cpu/package_power_msrs.h"

namespace sim {
namespace {

// Switching frequency of a phase group per frequency code, kHz.
constexpr int32_t kCoreFrequencyKhz[16] = {200, 225, 250, 275, 300, 325, 350, 375,
                                           400, 450, 475, 500, 550, 600, 700, 800};
constexpr int32_t GraphicsFrequencyKhz(uint8_t code) { return 150 + 50 * code; }

// How the controller comes out of reset: 300 kHz, load-line step 8 and the
// rated current on the core loop; 250 kHz, step 8, rated current on graphics.
constexpr SmbusRegisterInit kPowerOn[] = {
    {0x0B, 0x44}, {0x0C, 0x44}, {0x0D, 0x88}, {0x0E, 0x88}, {0x19, 0x20},
    {0x2D, 0x22}, {0x2E, 0x88}, {0x37, 0x65},
};

}  // namespace

void VrController::Attach(Board& board) {
    fitted_ = board.Profile().vrController;
    if (!fitted_) return;
    // How the board's configuration left the outputs: fixed-voltage or offset programming.
    const uint8_t mode1 = board.Profile().vrFixedVoltage ? kModeFixedVoltage : 0;
    Poke(kCore.mode1, mode1);
    Poke(kGraphics.mode1, mode1);
    for (const auto& r : kPowerOn) Poke(r.reg, r.value);
    bus_.AttachDevice(this);
}

int32_t VrController::OutputMillivolts(const VrOutputRegisters& output) const {
    const uint8_t mode1 = static_cast<uint8_t>(Peek(output.mode1));
    const uint8_t mode2 = static_cast<uint8_t>(Peek(output.mode2));
    const uint8_t vid = (mode1 & kModeManualVid) ? static_cast<uint8_t>(Peek(output.vid)) : RequestedVid(output);
    int32_t mv = VidMillivolts(vid);
    if (mode2 & kModeOffsetEnable) mv += 5 * static_cast<int8_t>(Peek(output.offsets[0]));
    return mv < 0 ? 0 : mv;
}

// The processor asks in whole VID steps (never 0, which would turn the output off); a domain it does
// not drive leaves the output at its power-on VID.
uint8_t VrController::RequestedVid(const VrOutputRegisters& output) const {
    int32_t mv = 0;
    if (!processor_.RailMillivolts(output.svidDomain, mv)) return output.requestedVid;
    const int32_t code = (mv - (VidMillivolts(1) - 5) + 2) / 5;  // to the nearest step
    return static_cast<uint8_t>(code < 1 ? 1 : code > 0xFF ? 0xFF : code);
}

int32_t VrController::CoreLoadLineMeanMicroohms() const {
    int32_t sum = 0;
    for (uint8_t reg : kCoreLoadLine) sum += (Peek(reg) & 0x0F) + (Peek(reg) >> 4);
    return 100 * sum / 4;
}

bool VrController::RailMillivolts(unsigned output, int32_t& millivolts) const {
    if (!fitted_ || output > kGraphicsOutput) return false;
    const int32_t setPoint = OutputMillivolts(output == kCoreOutput ? kCore : kGraphics);
    int32_t droop = 0;
    if (output == kCoreOutput && setPoint > 0) {
        // I = P / V (mW x 1000 / mV = mA); mA x uOhm / 10^6 = mV.
        const int64_t milliamps = int64_t{load_.PowerMilliwatts()} * 1000 / setPoint;
        droop = static_cast<int32_t>(milliamps * CoreLoadLineMeanMicroohms() / 1000000);
    }
    millivolts = setPoint > droop ? setPoint - droop : 0;
    return true;
}

bool VrController::CommonNibble(const uint8_t* regs, unsigned count, uint8_t& nibble) const {
    nibble = static_cast<uint8_t>(Peek(regs[0]) & 0x0F);
    for (unsigned i = 0; i < count; ++i) {
        const uint16_t v = Peek(regs[i]);
        if ((v & 0x0F) != nibble || (v >> 4) != nibble) return false;
    }
    return true;
}

bool VrController::LoadLineMicroohms(Loop loop, int32_t& microohms) const {
    uint8_t step = 0;
    if (!(loop == Loop::Core ? CommonNibble(kCoreLoadLine, 2, step) : CommonNibble(&kGraphicsLoadLine, 1, step)))
        return false;
    microohms = 100 * step;
    return true;
}

bool VrController::SwitchingKilohertz(Loop loop, int32_t& kilohertz) const {
    uint8_t code = 0;
    if (loop == Loop::Core) {
        if (!CommonNibble(kCoreFrequency, 2, code)) return false;
        kilohertz = kCoreFrequencyKhz[code];
    } else {
        if (!CommonNibble(&kGraphicsFrequency, 1, code)) return false;
        kilohertz = GraphicsFrequencyKhz(code);
    }
    return true;
}

int32_t VrController::CurrentLimitPercent(Loop loop) const {
    // 10 % a step; the loops' scales start at different codes.
    return loop == Loop::Core ? 80 + 10 * (Peek(kCoreCurrentLimit) >> 4) : 40 + 10 * (Peek(kGraphicsCurrentLimit) >> 4);
}

}  // namespace sim
