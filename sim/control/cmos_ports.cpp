// Control functions of the CMOS and the diagnostic port latches.
#include "sim/control/cmos_ports.h"

#include "sim/chipset/cmos.h"
#include "sim/core/board.h"
#include "sim/core/machine.h"

using sim::Board;

extern "C" {

uint8_t SimCmosRead(uint8_t index) { return sim::CmosByte(index); }
void SimCmosWrite(uint8_t index, uint8_t value) { sim::SetCmosByte(index, value); }

uint32_t SimPortHistoryCount(uint16_t port) {
    // A port without a latch gives null and so counts as having no history.
    auto* l = Board::Instance().Devices().PortLatchAt(port);
    return l ? static_cast<uint32_t>(l->History().size()) : 0;
}

int SimPortHistoryAt(uint16_t port, uint32_t index) {
    auto* l = Board::Instance().Devices().PortLatchAt(port);
    // The result is an int so that -1 stays distinct from a latched 0xFF, which reads as 255.
    return l && index < l->History().size() ? l->History()[index] : -1;
}

void SimClearPortHistory(uint16_t port) {
    // Empties the latch's history in place, so SimPortHistoryCount then starts from 0.
    if (auto* l = Board::Instance().Devices().PortLatchAt(port)) l->History().clear();
}

}  // extern "C"
