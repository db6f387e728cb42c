// The Super I/O's general-purpose pins. A pin is a two-digit decimal
// number: the tens digit is its group (0-9), the units digit its bit (0-7)
// in the group's direction and data registers. Direction bit 1 = input,
// 0 = output. Pins whose units digit is above 7 or whose group is above 9
// are refused before any port is touched. Plug-in only (traces).
#pragma once
#include <array>
#include <cstdint>

namespace hw {

// One row per pin group, five bytes in the order the firmware keeps them.
struct SioGpioGroup {
    uint8_t reserved;           // a register number the pin operations do not read
    uint8_t ldn;                // logical device of the group
    uint8_t enableMask;         // the group's bit in that device's register 0x30
    uint8_t directionRegister;
    uint8_t dataRegister;
};
static_assert(sizeof(SioGpioGroup) == 5);

inline constexpr std::array<SioGpioGroup, 10> SioGpioGroupTable = {{
    {0xE9, 0x08, 0x02, 0xE0, 0xE1},
    {0xE0, 0x08, 0x80, 0xF0, 0xF1},
    {0xE1, 0x09, 0x01, 0xE0, 0xE1},
    {0xE2, 0x09, 0x02, 0xE4, 0xE5},
    {0xE3, 0x09, 0x04, 0xF0, 0xF1},
    {0xE4, 0x09, 0x08, 0xF4, 0xF5},
    {0xE5, 0x07, 0x01, 0xF4, 0xF5},
    {0xE6, 0x07, 0x02, 0xE0, 0xE1},
    {0xE7, 0x07, 0x04, 0xE4, 0xE5},
    {0xEA, 0x07, 0x08, 0xE8, 0xE9},
}};

// Where a group's pin levels are read.
struct SioGpioPorts {
    uint8_t ldn;
    uint8_t dataRegister;
};
// False (and `ports` left alone) for a group outside the table.
bool SioGpioGroupPorts(uint8_t group, SioGpioPorts& ports);

namespace OemLib {

// Configures one pin as an input (inOut nonzero; the level is ignored) or
// as an output driving `level` (nonzero: high); the direction is switched
// before the level is written.
void ConfigSioGpio(uint8_t pin, uint8_t inOut, uint8_t level);
// True when the pin's bit in its group's data register is 1 (an output
// reads back its driven level); false for an invalid pin.
bool ReadSioGpioLevel(uint8_t pin);

}  // namespace OemLib
}  // namespace hw
