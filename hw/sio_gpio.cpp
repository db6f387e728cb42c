/*
 * Turns a decimal pin number into a row of SioGpioGroupTable and a bit, then drives or reads that
 * pin through the Super I/O helpers. Both pin operations go through SplitPin first, so a refused
 * number costs trace lines and no port access. Enabling the group, setting the direction and
 * writing the level are separate configuration cycles, not one atomic change.
 */
#include "hw/sio_gpio.h"

#include <cstddef>

#include "hw/super_io.h"
#include "platform/trace.h"

namespace hw {
namespace {

// Rows on one logical device must differ in enable bit, direction and data register, or setting up
// one group would disturb another. Rows on different devices may repeat numbers, as 0xE0/0xE1 do
// on 0x07, 0x08 and 0x09.
constexpr bool GroupsAreDistinct() {
    for (std::size_t i = 0; i < SioGpioGroupTable.size(); ++i)
        for (std::size_t j = i + 1; j < SioGpioGroupTable.size(); ++j) {
            const SioGpioGroup& a = SioGpioGroupTable[i];
            const SioGpioGroup& b = SioGpioGroupTable[j];
            if (a.ldn == b.ldn && (a.enableMask == b.enableMask || a.directionRegister == b.directionRegister ||
                                   a.dataRegister == b.dataRegister))
                return false;
        }
    return true;
}
static_assert(GroupsAreDistinct(), "two pin groups share an enable bit or a register");

struct PinAddress {
    uint8_t group;
    uint8_t bit;
};

// Splits a pin number; false for the invalid ones, with the trace line.
bool SplitPin(uint8_t pin, PinAddress& out) {
    // Pin 47 gives group 4, bit 7; pin 48 is refused for its bit, and pin 100 gives group 10, past
    // the last row.
    out = PinAddress{static_cast<uint8_t>(pin / 10), static_cast<uint8_t>(pin % 10)};
    if (out.bit > 7 || out.group >= SioGpioGroupTable.size()) {
        Trace("Pin Number over 7 or Pin Group over 9.\n");
        return false;
    }
    return true;
}

}  // namespace

bool SioGpioGroupPorts(uint8_t group, SioGpioPorts& ports) {
    if (group >= SioGpioGroupTable.size()) return false;
    ports = SioGpioPorts{SioGpioGroupTable[group].ldn, SioGpioGroupTable[group].dataRegister};
    return true;
}

namespace OemLib {

void ConfigSioGpio(uint8_t pin, uint8_t inOut, uint8_t level) {
    Trace("OemLib::ConfigSioGpio, Pin = %d, InOut = %d, Level = %d.\n", pin, inOut, level);
    PinAddress p;
    if (!SplitPin(pin, p)) return;
    const SioGpioGroup& row = SioGpioGroupTable[p.group];
    // The mask is ORed in, so groups already enabled on the same device stay enabled.
    SioEnableDevice(row.ldn, row.enableMask);
    if (inOut != 0) {
        SioWriteBit(row.ldn, row.directionRegister, p.bit, 1);
        return;
    }
    SioWriteBit(row.ldn, row.directionRegister, p.bit, 0);
    SioWriteBit(row.ldn, row.dataRegister, p.bit, level);
}

bool ReadSioGpioLevel(uint8_t pin) {
    Trace("OemLib::ReadSioGpioLevel, Pin = %d.\n", pin);
    PinAddress p;
    if (!SplitPin(pin, p)) return false;
    const SioGpioGroup& row = SioGpioGroupTable[p.group];
    return (SioReadReg(row.ldn, row.dataRegister) >> p.bit & 1) != 0;
}

}  // namespace OemLib
}  // namespace hw
