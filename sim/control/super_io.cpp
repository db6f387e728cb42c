/*
 * Gives tools direct access to the Super I/O model's configuration registers, monitor registers
 * and pins. Chip() fetches the device afresh for each use, since selecting a profile replaces the
 * machine that owns it. The pin functions check the number first and then ask the model.
 */
#include "sim/control/super_io.h"

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/superio/super_io.h"

using sim::Board;
using sim::SuperIo;

namespace {
SuperIo* Chip() { return &Board::Instance().Devices().superIo; }
}  // namespace

extern "C" {

uint8_t SimSioConfigRead(uint8_t ldn, uint8_t reg) { return Chip() ? Chip()->ConfigRegister(ldn, reg) : 0xFF; }
void SimSioConfigWrite(uint8_t ldn, uint8_t reg, uint8_t value) {
    if (Chip()) Chip()->SetConfigRegister(ldn, reg, value);
}
int SimSioInConfigMode(void) { return Chip() && Chip()->InConfigMode() ? 1 : 0; }

uint8_t SimHwmRead(uint8_t bank, uint8_t reg) { return Chip() ? Chip()->MonitorRegister(bank, reg) : 0xFF; }
void SimHwmWrite(uint8_t bank, uint8_t reg, uint8_t value) {
    if (Chip()) Chip()->SetMonitorRegister(bank, reg, value);
}

int SimSioDrivePin(uint8_t pin, int high) {
    // ValidPin runs first so that DrivePin is not given a number outside the chip's pins.
    if (!Chip() || !SuperIo::ValidPin(pin)) return -1;
    Chip()->DrivePin(pin, high != 0);
    return 0;
}
int SimSioPinLevel(uint8_t pin) {
    if (!Chip() || !SuperIo::ValidPin(pin)) return -1;
    return Chip()->PinLevel(pin) ? 1 : 0;
}
int SimSioPinIsDriven(uint8_t pin) {
    if (!Chip() || !SuperIo::ValidPin(pin)) return -1;
    return Chip()->DrivesPin(pin) ? 1 : 0;
}

}  // extern "C"
