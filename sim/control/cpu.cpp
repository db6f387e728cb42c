/*
 * Gives callers direct access to the overclocking mailbox of the current board. Functions that
 * take a domain go through DomainAt(), whose null becomes -1; the others read or set one word, or
 * the command log, through Mailbox(). The count of refused MSR writes comes from the board's MSR
 * file instead.
 */
#include "sim/control/cpu.h"

#include "sim/core/board.h"
#include "sim/core/machine.h"
#include "sim/cpu/oc_mailbox.h"

using sim::Board;

namespace {

sim::OcMailbox& Mailbox() { return Board::Instance().Devices().ocMailbox; }

sim::oc::Domain* DomainAt(uint32_t domain) {
    // The range test has to come first, so that the mailbox is asked only for numbers below
    // kDomainCount. A number in range can still be refused because its domain is not present.
    if (domain >= sim::oc::kDomainCount || !Mailbox().DomainAt(domain).present) return nullptr;
    return &Mailbox().DomainAt(domain);
}

}  // namespace

extern "C" {

int SimCpuVfSettings(uint32_t domain, uint32_t* packed) {
    sim::oc::Domain* d = DomainAt(domain);
    if (d == nullptr || packed == nullptr) return -1;
    *packed = d->vfSettings;
    return 0;
}
int SimCpuSetVfSettings(uint32_t domain, uint32_t packed) {
    sim::oc::Domain* d = DomainAt(domain);
    if (d == nullptr) return -1;
    // Replaces the whole packed word. To change one field, read the word with SimCpuVfSettings
    // first: a ratio of 45 alone is (packed & ~0xFF) | 45.
    d->vfSettings = packed;
    return 0;
}
int SimCpuSetCapability(uint32_t domain, uint32_t capability) {
    sim::oc::Domain* d = DomainAt(domain);
    if (d == nullptr) return -1;
    d->capability = capability;
    return 0;
}
uint32_t SimCpuFivrWord(void) { return Mailbox().FivrWord(); }
uint32_t SimCpuAvxWord(void) { return Mailbox().AvxWord(); }
void SimCpuSetAvxWord(uint32_t word) { Mailbox().AvxWord() = word; }
uint32_t SimCpuBaseClockKhz(void) { return Mailbox().BaseClockKhz(); }
void SimCpuSetBaseClockKhz(uint32_t khz) { Mailbox().BaseClockKhz() = khz; }
uint32_t SimCpuLargestVoltageTarget(void) { return Mailbox().LargestVoltageTarget(); }
int32_t SimCpuLargestVoltageOffset(void) { return Mailbox().LargestVoltageOffset(); }
int32_t SimCpuSmallestVoltageOffset(void) { return Mailbox().SmallestVoltageOffset(); }
uint32_t SimCpuLargestBaseClockKhz(void) { return Mailbox().LargestBaseClockKhz(); }
uint64_t SimCpuRefusedMsrWrites(void) { return Board::Instance().Msrs().RefusedWrites(); }

uint32_t SimOcMailboxLogCount(void) { return static_cast<uint32_t>(Mailbox().Log().size()); }
int SimOcMailboxLogEntry(uint32_t index, SimOcMailboxCommand* out) {
    const auto& log = Mailbox().Log();
    if (index >= log.size() || out == nullptr) return -1;
    // The entry is filled by position, so the order must follow SimOcMailboxCommand; its last four
    // fields are all bytes, and a swap would still compile.
    const auto& c = log[index];
    *out = SimOcMailboxCommand{c.timeUs, c.data, c.command, c.domain, c.subIndex, c.completion};
    return 0;
}
void SimClearOcMailboxLog(void) { Mailbox().ClearLog(); }

}  // extern "C"
