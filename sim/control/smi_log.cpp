// Control functions of the log of SMIs raised.
#include "sim/control/smi_log.h"

#include <cstring>

#include "sim/firmware/smi_log.h"

extern "C" {

uint32_t SimSmiLogCount(void) {
    const auto* log = sim::SmiLog();
    return log ? static_cast<uint32_t>(log->size()) : 0;
}

int SimSmiLogEntry(uint32_t index, uint8_t* command, uint32_t registers[7]) {
    const auto* log = sim::SmiLog();
    if (log == nullptr || index >= log->size()) return -1;
    // Either output may be null when the caller wants just the other.
    if (command) *command = (*log)[index].command;
    // Copies seven 32-bit words, 28 bytes; registers must have room for all of them.
    if (registers) std::memcpy(registers, (*log)[index].registers.word, sizeof(uint32_t) * 7);
    return 0;
}

void SimClearSmiLog(void) { sim::ClearSmiLog(); }

}  // extern "C"
