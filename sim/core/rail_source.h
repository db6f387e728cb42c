// A supply rail as the monitor's pins sense it: the device that drives the
// rail answers, whenever it is asked, the level it delivers now, so a
// reading follows the device's registers without anyone copying them. A
// device that drives several rails names them by its own output numbers.
#pragma once
#include <cstdint>

namespace sim {

class RailSource {
public:
    virtual ~RailSource() = default;
    // false when the device is not on the board to drive that output
    virtual bool RailMillivolts(unsigned output, int32_t& millivolts) const = 0;
};

// What one monitor pin is wired to: a device's output, or (no source) a supply the board
// does not regulate, such as the power supply's rails.
struct RailTap {
    const RailSource* source = nullptr;
    unsigned output = 0;
};

}  // namespace sim
