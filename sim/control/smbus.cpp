/*
 * Gives a tool direct access to the SMBus host controller and the devices on it. Peek and Poke
 * find a device by address through the controller and act on its registers; the firmware hold and
 * the statistics concern the controller itself.
 */
#include "sim/control/smbus.h"

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/smbus/smbus_controller.h"

using sim::Board;
using sim::SmbusHostController;

namespace {
SmbusHostController* Controller() { return &Board::Instance().Devices().smbus; }
}  // namespace

extern "C" {

int SimSmbusPeek(uint8_t address, uint8_t reg, uint32_t* value) {
    SmbusHostController* c = Controller();
    sim::SmbusDevice* d = c ? c->FindDevice(address) : nullptr;
    if (d == nullptr || value == nullptr) return -1;
    *value = d->Peek(reg);
    return 0;
}

int SimSmbusPoke(uint8_t address, uint8_t reg, uint32_t value) {
    SmbusHostController* c = Controller();
    sim::SmbusDevice* d = c ? c->FindDevice(address) : nullptr;
    if (d == nullptr) return -1;
    // The device takes 16 bits, so higher ones are dropped: 0x12345 is passed on as 0x2345.
    d->Poke(reg, static_cast<uint16_t>(value));
    return 0;
}

int SimSmbusFirmwareHold(uint32_t milliseconds, int midTransaction) {
    SmbusHostController* c = Controller();
    // A hold is also refused while the controller is not decoding.
    if (c == nullptr || !c->Decoding()) return -1;
    c->FirmwareHold(milliseconds, midTransaction != 0);
    return 0;
}

int SimSmbusStatistics(SimSmbusStats* out) {
    SmbusHostController* c = Controller();
    if (c == nullptr || out == nullptr) return -1;
    const auto& s = c->Statistics();
    *out = SimSmbusStats{s.transactions, s.acknowledged, s.notAcknowledged, s.busErrors, s.lostCompletions,
                         s.collisions,   c->Base(),      c->HostStatus(),   c->AuxControl()};
    return 0;
}

}  // extern "C"
