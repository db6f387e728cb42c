// The processor input-rail regulator at SMBus 0x22. Its registers are
// command codes of 16 bits (the VID, offset and mode registers among them);
// a byte access reaches the low byte. Until its mode register puts it in
// manual control it delivers what the processor asks for.
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_input_rail_regulator.h"

namespace sim {

void InputRailRegulator::Attach(Board&) {
    Poke(kLoadLine, 0x0015);  // out of reset: load-line 500 uOhm
    bus_.AttachDevice(this);
}

int32_t InputRailRegulator::OutputMillivolts() const {
    const uint16_t mode = Peek(kMode);
    if ((mode & kModeManual) == 0) return kAutoMillivolts;
    int32_t mv = VidMillivolts(static_cast<uint8_t>(Peek(kVid)));
    if ((mode & kModeAbsolute) == 0) mv += 10 * static_cast<int8_t>(Peek(kOffset) & 0xFF);
    return mv < 0 ? 0 : mv;
}

}  // namespace sim
