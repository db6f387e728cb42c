/*
 * Works out the rail's voltage from the levels of two pad lines; if either pad cannot be read,
 * millivolts is left untouched.
 */
#include "sim/chipset/pch_primary_rail.h"

#include "sim/core/machine.h"
#include "sim/chipset/pch_gpio_pads.h"

namespace sim {

bool PchPrimaryRailMillivolts(Board& board, int32_t& millivolts) {
    PchGpioPads& pads = board.Devices().pchGpio;
    bool a = false, b = false;
    if (!pads.LineLevel(kPrimaryRailPadA, a) || !pads.LineLevel(kPrimaryRailPadB, b))
        return false;
    // Both lines high give 1800 + 100 + 200 = 2100 mV.
    millivolts = 1800 + (a ? 100 : 0) + (b ? 200 : 0);
    return true;
}

}  // namespace sim
