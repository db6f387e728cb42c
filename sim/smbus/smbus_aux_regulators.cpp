// The two auxiliary rail regulators, at SMBus 0x10 (8-bit 0x20) and 0x15
// (8-bit 0x2A): the same small part at two addresses, each a file of byte
// registers holding its rails' settings.
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_aux_regulators.h"

namespace sim {

void AuxRegulators::Attach(Board&) {
    bus_.AttachDevice(&a_);
    bus_.AttachDevice(&b_);
}

bool AuxRegulators::OutputMillivolts(const AuxRail& rail, int32_t& millivolts) const {
    const SmbusRegisterFile* chip = rail.address == a_.Address() ? &a_ : rail.address == b_.Address() ? &b_ : nullptr;
    if (chip == nullptr) return false;
    const uint8_t r = static_cast<uint8_t>(chip->Peek(rail.reg));
    const int32_t steps = r & 0x7F;
    millivolts = rail.nominalMillivolts + 10 * ((r & 0x80) ? -steps : steps);
    return true;
}

}  // namespace sim
