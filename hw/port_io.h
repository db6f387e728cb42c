// I/O port access through the driver. Port operations report nothing: a
// driver failure shows only as wrong data.
#pragma once
#include <cstdint>

namespace hw {

uint8_t PortReadByte(uint16_t port);
uint32_t PortReadDword(uint16_t port);
void PortWriteByte(uint16_t port, uint32_t value);  // writes the value's low byte

}  // namespace hw
