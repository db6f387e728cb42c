// The CPU voltage regulator controller on the SMBus (0x20), a register file
// whose outputs are worked out from the registers whenever they are asked
// for, so whatever reached a register by the bus (or by the control API's
// poke) shows at once. Until a manual VID is in force an output follows the
// VID the processor asks for over SVID; the core output droops under the
// package's load by its load-line.
#pragma once
#include <cstdint>

#include "sim/core/board.h"
#include "sim/core/rail_source.h"
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_device.h"

namespace sim {

// One output of the CPU voltage regulator controller: its two mode
// registers, the manual VID register and the offset registers (the first one
// applies while the processor runs; the others hold the deeper power states').
struct VrOutputRegisters {
    uint8_t mode1;         // bit 6: configured for fixed-voltage programming; bit 4: manual VID in force
    uint8_t mode2;         // bit 5: the offset register adds to the VID
    uint8_t vid;           // manual VID code
    uint8_t offsets[4];    // signed 8-bit offset steps of 5 mV
    uint8_t offsetCount;
    uint8_t requestedVid;  // the VID the processor asks for at power-on, before it sends its own request
    uint8_t svidDomain;    // the processor's voltage domain (0 cores, 1 graphics) whose request it follows
};

class PackagePowerRegisters;

class VrController : public Device, public SmbusRegisterFile, public RailSource {
public:
    static constexpr uint8_t kModeFixedVoltage = 0x40, kModeManualVid = 0x10, kModeOffsetEnable = 0x20;
    static constexpr VrOutputRegisters kCore{0x1D, 0x1E, 0x14, {7, 8, 9, 10}, 4, 0xBF, 0};      // 1.20 V
    static constexpr VrOutputRegisters kGraphics{0x39, 0x3A, 0x32, {0x2B, 0x2C}, 2, 0xAB, 1};   // 1.10 V

    // Loop settings. Each load-line and frequency register holds one nibble
    // per phase group; the core loop has two such registers.
    static constexpr uint8_t kCoreLoadLine[2] = {0x0D, 0x0E};
    static constexpr uint8_t kCoreFrequency[2] = {0x0B, 0x0C};
    static constexpr uint8_t kCoreCurrentLimit = 0x19;       // bits 7:4
    static constexpr uint8_t kCoreDuty[4] = {0x0F, 0x10, 0x11, 0x12};
    static constexpr uint8_t kGraphicsFrequency = 0x2D;
    static constexpr uint8_t kGraphicsLoadLine = 0x2E;
    static constexpr uint8_t kGraphicsCurrentLimit = 0x37;   // bits 7:4; bits 3:0 the loop's soft-start rate

    enum class Loop { Core, Graphics };
    // The loop's setting when every phase group has the same one; false when they differ.
    bool LoadLineMicroohms(Loop loop, int32_t& microohms) const;     // 100 uOhm per step, 0 = flat
    bool SwitchingKilohertz(Loop loop, int32_t& kilohertz) const;
    int32_t CurrentLimitPercent(Loop loop) const;                    // of the loop's rated current

    // The processor sends its VID requests; the package draws the core output's load.
    VrController(SmbusHostController& bus, const RailSource& processor, const PackagePowerRegisters& load)
        : SmbusRegisterFile(0x20, Layout::Bytes), bus_(bus), processor_(processor), load_(load) {}
    const char* Name() const override { return "smbus-vr-controller"; }
    void Attach(Board& board) override;
    // Its registers as last written (sim/smbus/smbus_live_state.cpp).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

    // VR12 VID code to millivolts: 0 is off, 1 is 250 mV, then 5 mV a step.
    static int32_t VidMillivolts(uint8_t code) { return code == 0 ? 0 : 245 + 5 * code; }
    // The level the output regulates to (its set point, with no load).
    int32_t OutputMillivolts(const VrOutputRegisters& output) const;
    // What the output delivers under its load: the core output drops by its load-line times the
    // current the package draws at the set point.
    enum Output : unsigned { kCoreOutput, kGraphicsOutput };
    bool RailMillivolts(unsigned output, int32_t& millivolts) const override;

private:
    uint8_t RequestedVid(const VrOutputRegisters& output) const;
    // The core loop's load-line in uOhm, its phase groups' mean.
    int32_t CoreLoadLineMeanMicroohms() const;

    SmbusHostController& bus_;
    const RailSource& processor_;
    const PackagePowerRegisters& load_;
    bool fitted_ = false;
    // The nibble every phase group of the registers holds; false when they differ.
    bool CommonNibble(const uint8_t* regs, unsigned count, uint8_t& nibble) const;
};

}  // namespace sim
