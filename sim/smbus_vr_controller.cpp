// The CPU core and graphics voltage regulator controller at SMBus 0x20: a
// file of byte registers (mode, voltage and offset registers of its two
// outputs, load-line, current, frequency and phase settings).
#include "sim/smbus_controller.h"

namespace sim {
namespace {

class VrController : public Device, public SmbusRegisterFile {
public:
    VrController() : SmbusRegisterFile(0x20, Layout::Bytes) {}
    const char* Name() const override { return "smbus-vr-controller"; }
    void Attach(Board& board) override {
        if (!board.Profile().vrController) return;
        if (auto* bus = board.Find<SmbusHostController>()) bus->AttachDevice(this);
    }
};

}  // namespace
}  // namespace sim

using sim::VrController;
SIM_DEVICE(VrController, 21);
