/*
 * Works on chipset pads chosen by address. The pads object answers each request with a bool, which
 * becomes the status, and hands values back through references.
 */
#include "sim/control/pch_gpio.h"

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/chipset/pch_gpio_pads.h"

using sim::Board;
using sim::PchGpioPads;

namespace {
PchGpioPads* Pads() { return &Board::Instance().Devices().pchGpio; }
}  // namespace

extern "C" {

int SimPchPadConfig(uint32_t address, uint32_t* word) {
    // The word is read into a local first, so a failed call leaves the caller's variable alone.
    uint32_t w = 0;
    if (!Pads() || word == nullptr || !Pads()->Config(address, w)) return -1;
    *word = w;
    return 0;
}
int SimPchPadSetConfig(uint32_t address, uint32_t word) {
    return Pads() && Pads()->SetConfig(address, word) ? 0 : -1;
}
int SimPchPadDrive(uint32_t address, int high) { return Pads() && Pads()->Drive(address, high != 0) ? 0 : -1; }
int SimPchPadLevel(uint32_t address) {
    bool high = false;
    if (!Pads() || !Pads()->LineLevel(address, high)) return -1;
    // Test for 1 rather than for nonzero, since -1 is also true.
    return high ? 1 : 0;
}

}  // extern "C"
