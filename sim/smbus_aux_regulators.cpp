// The two auxiliary rail regulators, at SMBus 0x10 (8-bit 0x20) and 0x15
// (8-bit 0x2A): the same small part at two addresses, each a file of byte
// registers holding its rails' settings.
#include <memory>

#include "sim/smbus_controller.h"

namespace sim {
namespace {

class AuxRegulators : public Device {
public:
    const char* Name() const override { return "smbus-aux-regulators"; }
    void Attach(Board& board) override {
        if (auto* bus = board.Find<SmbusHostController>()) {
            bus->AttachDevice(&a_);
            bus->AttachDevice(&b_);
        }
    }

private:
    SmbusRegisterFile a_{0x10, SmbusRegisterFile::Layout::Bytes};
    SmbusRegisterFile b_{0x15, SmbusRegisterFile::Layout::Bytes};
};

}  // namespace
}  // namespace sim

using sim::AuxRegulators;
SIM_DEVICE(AuxRegulators, 21);
