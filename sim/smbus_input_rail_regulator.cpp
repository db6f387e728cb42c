// The processor input-rail regulator at SMBus 0x22. Its registers are
// command codes of 16 bits (the VID, offset and mode registers among them);
// a byte access reaches the low byte.
#include "sim/smbus_controller.h"

namespace sim {
namespace {

class InputRailRegulator : public Device, public SmbusRegisterFile {
public:
    InputRailRegulator() : SmbusRegisterFile(0x22, Layout::Words) {}
    const char* Name() const override { return "smbus-input-rail-regulator"; }
    void Attach(Board& board) override {
        if (auto* bus = board.Find<SmbusHostController>()) bus->AttachDevice(this);
    }
};

}  // namespace
}  // namespace sim

using sim::InputRailRegulator;
SIM_DEVICE(InputRailRegulator, 21);
