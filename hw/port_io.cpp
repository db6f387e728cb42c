/*
 * Wraps the driver's port calls with fixed access widths; reads start from zero, so a call that
 * stores nothing yields 0.
 */
#include "hw/port_io.h"

#include "hw/kesmo.h"

namespace hw {

uint8_t PortReadByte(uint16_t port) {
    uint32_t value = 0;
    GetPortVal(port, &value, 1);
    return static_cast<uint8_t>(value);
}

uint32_t PortReadDword(uint16_t port) {
    uint32_t value = 0;
    GetPortVal(port, &value, 4);
    return value;
}

void PortWriteByte(uint16_t port, uint32_t value) { SetPortVal(port, value & 0xFF, 1); }

}  // namespace hw
