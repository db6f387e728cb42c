// The processor input-rail regulator on the SMBus (0x22), a register file
// whose output is worked out from the registers whenever it is asked for.
#pragma once
#include <cstdint>

#include "sim/core/board.h"
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_device.h"

namespace sim {

// The processor input-rail regulator: 16-bit command registers.
class InputRailRegulator : public Device, public SmbusRegisterFile {
public:
    static constexpr uint8_t kVid = 0x21, kOffset = 0x23, kMode = 0xE4;
    static constexpr uint16_t kModeManual = 0x0001, kModeAbsolute = 0x8000;  // bit 15: the offset is not applied
    static constexpr int32_t kAutoMillivolts = 1800;  // the processor's own request while not in manual mode
    static constexpr uint8_t kLoadLine = 0x1B;         // bits 3:0, 100 uOhm a step; bits 15:4 other loop settings

    explicit InputRailRegulator(SmbusHostController& bus) : SmbusRegisterFile(0x22, Layout::Words), bus_(bus) {}
    const char* Name() const override { return "smbus-input-rail-regulator"; }
    void Attach(Board& board) override;
    // Its registers as last written (sim/smbus/smbus_live_state.cpp).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

    // 10 mV per VID step, 1.50 V at code 131; the offset adds signed 10 mV steps.
    static int32_t VidMillivolts(uint8_t code) { return code == 0 ? 0 : 190 + 10 * code; }
    int32_t OutputMillivolts() const;
    int32_t LoadLineMicroohms() const { return 100 * (Peek(kLoadLine) & 0x0F); }

private:
    SmbusHostController& bus_;
};

}  // namespace sim
