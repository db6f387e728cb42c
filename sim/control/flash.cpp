// Control functions of the flash chip and the BIOS's flash service.
#include "sim/control/flash.h"

#include <cstring>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/firmware/flash_service.h"
#include "sim/flash/flash_chip.h"

using sim::Board;
using sim::FlashChip;

namespace {
FlashChip* Chip() { return &Board::Instance().Devices().flashChip; }
// Compares the length with the room left after offset, because offset + length can wrap: 0x1000 +
// 0xFFFFF000 is 0 in 32 bits, yet the room left is only 0x1FFF000, so it is refused. The first
// test keeps the subtraction from going below zero. An empty range at the very end passes.
bool InPart(uint32_t offset, uint32_t length) { return offset <= FlashChip::kSize && length <= FlashChip::kSize - offset; }
}  // namespace

extern "C" {

uint32_t SimFlashSize(void) { return FlashChip::kSize; }

int SimFlashRead(uint32_t offset, void* buffer, uint32_t length) {
    FlashChip* c = Chip();
    // Peek reports by its result whether it could read the range, so there is no InPart test here.
    if (c == nullptr || buffer == nullptr || !c->Peek(offset, static_cast<uint8_t*>(buffer), length)) return -1;
    return 0;
}

int SimFlashWrite(uint32_t offset, const void* buffer, uint32_t length) {
    FlashChip* c = Chip();
    // The range is settled before Load, whose outcome is not consulted.
    if (c == nullptr || buffer == nullptr || !InPart(offset, length)) return -1;
    c->Load(offset, static_cast<const uint8_t*>(buffer), length);
    return 0;
}

uint32_t SimFlashWindowDifferences(void) {
    FlashChip* c = Chip();
    return c ? c->WindowDifferences() : 0;
}

int SimFlashServiceStatistics(SimFlashServiceStats* out) {
    const auto* s = sim::FlashServiceStats();
    // Without statistics the call fails and leaves the caller's structure as it was.
    if (s == nullptr || out == nullptr) return -1;
    *out = SimFlashServiceStats{s->begins, s->ends, s->reads, s->erases, s->writes, s->clearNv,
                                s->writesWithOption, s->lastOptions, s->open ? 1u : 0u};
    return 0;
}

uint32_t SimFlashRequestCount(void) {
    const auto* log = sim::FlashServiceLog();
    // A missing log counts as an empty one.
    return log ? static_cast<uint32_t>(log->size()) : 0;
}

int SimFlashRequestAt(uint32_t index, SimFlashRequest* out) {
    const auto* log = sim::FlashServiceLog();
    if (log == nullptr || out == nullptr || index >= log->size()) return -1;
    const auto& r = (*log)[index];
    *out = SimFlashRequest{r.options, r.offset, r.count, r.command, r.status};
    return 0;
}

}  // extern "C"
