// Control functions of the flash chip, the flash-related BIOS services, the
// CMOS and the diagnostic ports.
#include <cstring>
#include <string>

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/chipset/cmos.h"
#include "sim/control.h"
#include "sim/flash/flash_chip.h"
#include "sim/firmware/flash_service.h"
#include "sim/chipset/port_latch.h"
#include "sim/firmware/secure_flash_service.h"
#include "sim/firmware/smi_log.h"
#include "sim/firmware/uefi_variables.h"
#include "sim/firmware/variable_mailbox.h"

using sim::Board;
using sim::FlashChip;

namespace {
FlashChip* Chip() { return &Board::Instance().Devices().flashChip; }
bool InPart(uint32_t offset, uint32_t length) { return offset <= FlashChip::kSize && length <= FlashChip::kSize - offset; }
}  // namespace

extern "C" {

uint32_t SimFlashSize(void) { return FlashChip::kSize; }

int SimFlashRead(uint32_t offset, void* buffer, uint32_t length) {
    FlashChip* c = Chip();
    if (c == nullptr || buffer == nullptr || !c->Peek(offset, static_cast<uint8_t*>(buffer), length)) return -1;
    return 0;
}

int SimFlashWrite(uint32_t offset, const void* buffer, uint32_t length) {
    FlashChip* c = Chip();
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
    if (s == nullptr || out == nullptr) return -1;
    *out = SimFlashServiceStats{s->begins, s->ends, s->reads, s->erases, s->writes, s->clearNv,
                                s->writesWithOption, s->lastOptions, s->open ? 1u : 0u};
    return 0;
}

uint32_t SimFlashRequestCount(void) {
    const auto* log = sim::FlashServiceLog();
    return log ? static_cast<uint32_t>(log->size()) : 0;
}

int SimFlashRequestAt(uint32_t index, SimFlashRequest* out) {
    const auto* log = sim::FlashServiceLog();
    if (log == nullptr || out == nullptr || index >= log->size()) return -1;
    const auto& r = (*log)[index];
    *out = SimFlashRequest{r.options, r.offset, r.count, r.command, r.status};
    return 0;
}

void SimSecureFlashRefuse(uint32_t request, int refuse) {
    if (request <= 2) sim::SecureFlashRefuse(static_cast<sim::secure_flash::Refusal>(request), refuse != 0);
}

int SimSecureFlashStatistics(SimSecureFlashStats* out) {
    const auto* s = sim::SecureFlashStats();
    if (s == nullptr || out == nullptr) return -1;
    *out = SimSecureFlashStats{s->capabilityQueries, s->piecesLoaded, s->piecesRefused, s->verifications,
                               s->verificationsAccepted, s->lastPolicy, s->lastVerifySize, s->bytesLoaded};
    return 0;
}

int SimGetVariableData(const char* name, const uint8_t guid[16], void* data, uint32_t* size, uint32_t* attributes) {
    if (guid == nullptr || size == nullptr) return -1;
    sim::EfiGuid g;
    std::memcpy(g.data(), guid, 16);
    const sim::UefiVariable* v = sim::BoardVariables().Find(sim::Utf16(name ? name : ""), g);
    if (v == nullptr) return -1;
    const bool fits = v->data.size() <= *size;
    if (fits && data) std::memcpy(data, v->data.data(), v->data.size());
    if (attributes) *attributes = v->attributes;
    *size = static_cast<uint32_t>(v->data.size());
    return fits ? 0 : -2;
}

void SimSetVariableData(const char* name, const uint8_t guid[16], const void* data, uint32_t size, uint32_t attributes) {
    if (guid == nullptr) return;
    sim::EfiGuid g;
    std::memcpy(g.data(), guid, 16);
    const auto* p = static_cast<const uint8_t*>(data);
    sim::BoardVariables().Set(sim::Utf16(name ? name : ""), g, attributes,
                              size && p ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>{});
}

void SimMailboxUnanswered(int on) { sim::SetMailboxUnanswered(on != 0); }
uint32_t SimMailboxRequestCount(void) {
    const auto* s = sim::MailboxStats();
    return s ? s->requests : 0;
}

uint8_t SimCmosRead(uint8_t index) { return sim::CmosByte(index); }
void SimCmosWrite(uint8_t index, uint8_t value) { sim::SetCmosByte(index, value); }

uint32_t SimPortHistoryCount(uint16_t port) {
    auto* l = Board::Instance().Devices().PortLatchAt(port);
    return l ? static_cast<uint32_t>(l->History().size()) : 0;
}
int SimPortHistoryAt(uint16_t port, uint32_t index) {
    auto* l = Board::Instance().Devices().PortLatchAt(port);
    return l && index < l->History().size() ? l->History()[index] : -1;
}
void SimClearPortHistory(uint16_t port) {
    if (auto* l = Board::Instance().Devices().PortLatchAt(port)) l->History().clear();
}

uint32_t SimSmiLogCount(void) {
    const auto* log = sim::SmiLog();
    return log ? static_cast<uint32_t>(log->size()) : 0;
}
int SimSmiLogEntry(uint32_t index, uint8_t* command, uint32_t registers[7]) {
    const auto* log = sim::SmiLog();
    if (log == nullptr || index >= log->size()) return -1;
    if (command) *command = (*log)[index].command;
    if (registers) std::memcpy(registers, (*log)[index].registers.word, sizeof(uint32_t) * 7);
    return 0;
}
void SimClearSmiLog(void) { sim::ClearSmiLog(); }

void SimAllocateAbove4G(int on) { Board::Instance().Memory().UseHighAllocationPool(on != 0); }

}  // extern "C"
