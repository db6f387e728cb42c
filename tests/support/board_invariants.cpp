#include "tests/support/board_invariants.h"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "sim/control.h"

namespace test_support {
namespace {

constexpr uint32_t kLockOwned = 0x2;
constexpr uint32_t kFivrConfigWrite = 0x15;

bool DefinedStatus(int32_t status) {
    switch (status) {
    case STATUS_FAILED:
    case STATUS_OK:
    case STATUS_UNSUPPORTED:
    case STATUS_OK | STATUS_DEFAULT:
    case STATUS_BUFFER_TOO_SMALL:
    case STATUS_OUT_OF_RANGE: return true;
    default: return false;
    }
}
bool Succeeded(int32_t status) { return (status & ~STATUS_DEFAULT) == STATUS_OK; }

std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

std::vector<SimReceivedRecord> ReceivedSinceClear() {
    std::vector<SimReceivedRecord> records(SimReceivedCount());
    for (uint32_t i = 0; i < records.size(); ++i) SimReceivedAt(i, &records[i]);
    return records;
}

bool IsRead(const SimReceivedRecord& r) { return (r.flags & SIM_RECEIVED_READ) != 0; }

// Mailbox commands: the reads and the write each one stands before.
bool MailboxRead(uint32_t command) {
    return command == 0x01 || command == 0x10 || command == 0x14 || command == 0x1A || command == 0x22;
}
bool MailboxWrite(uint32_t command) {
    return command == 0x11 || command == 0x15 || command == 0x1B || command == 0x23;
}
// The write a failed read leaves without its basis: the read's own pair, and for the capability
// read, the domain's voltage and frequency settings.
uint32_t MailboxWriteAfter(uint32_t readCommand) { return readCommand == 0x01 ? 0x11 : readCommand + 1; }

std::string SmbusTarget(const SimReceivedRecord& r) {
    return "SMBus device " + Hex(r.device) + " register " + Hex(r.reg);
}
std::string MailboxTarget(const SimReceivedRecord& r) {
    return "mailbox command " + Hex(r.device) + " domain " + std::to_string(r.reg & 0xFF);
}

// The call went for the global lock and could not have it: the firmware held it when the call
// looked, or the board refused to map the lock word.
bool GlobalLockWithheld() {
    const uint32_t word = SimGlobalLockWordAddress();
    for (const SimReceivedRecord& r : ReceivedSinceClear()) {
        if (r.kind == SIM_RECEIVED_LOCK_LOOK && r.outcome == 1) return true;
        if (r.kind == SIM_RECEIVED_MAP_REFUSED && r.value <= word && word + 4 <= r.value + r.reg) return true;
    }
    return false;
}

}  // namespace

std::string DescribeCall(const CallMade& call) {
    char text[96];
    if (call.kind == CallKind::Get)
        std::snprintf(text, sizeof text, "item %08X GetItem: ", call.item->descriptor.id);
    else
        std::snprintf(text, sizeof text, "item %08X SetItem(value %d, operation %u): ", call.item->descriptor.id,
                      call.value, call.operation);
    return text;
}

std::vector<std::string> BoardInvariants::AfterLoad() {
    std::vector<std::string> out;
    // What stays mapped once the chains have run is the plug-in's to keep; everything a later call
    // maps it must give back within the call.
    mappingsKept_ = SimOpenMappingCount();
    if (SimCounterValue(SimCounterByName("unmap_unknown")) != 0)
        out.push_back("load: an unmap of a handle that was never mapped");
    CheckDeviceLog(nullptr, out);
    SimReceivedClear();
    return out;
}

void BoardInvariants::BeforeCall() { SimReceivedClear(); }

std::vector<std::string> BoardInvariants::AfterCall(const CallMade& call) {
    std::vector<std::string> out;
    const std::string who = DescribeCall(call);
    // An item that cannot have the global lock returns without an answer, and the host sees the -1
    // the wrapper preset: defined for that case alone.
    if (call.answer.status == STATUS_NO_ANSWER) {
        if (!GlobalLockWithheld()) out.push_back(who + "no answer (status -1)");
    } else if (!DefinedStatus(call.answer.status))
        out.push_back(who + "undefined status " + Hex(static_cast<uint32_t>(call.answer.status)));
    CheckResources(out);
    for (std::string& text : out)
        if (text.rfind(who, 0) != 0) text = who + text;
    std::vector<std::string> device;
    CheckDeviceLog(&call, device);
    for (std::string& text : device) out.push_back(who + text);
    return out;
}

void BoardInvariants::CheckResources(std::vector<std::string>& out) const {
    const uint32_t open = SimOpenMappingCount();
    if (open != mappingsKept_)
        out.push_back(std::to_string(open) + " mappings open where the load left " + std::to_string(mappingsKept_));
    if (SimCounterValue(SimCounterByName("unmap_unknown")) != 0)
        out.push_back("an unmap of a handle that was never mapped");
    if ((SimGlobalLockWord() & kLockOwned) != 0 && SimFirmwareOwnsGlobalLock() == 0)
        out.push_back("the global lock is still held (lock word " + Hex(SimGlobalLockWord()) + ")");
}

void BoardInvariants::CheckDeviceLog(const CallMade* call, std::vector<std::string>& out) {
    if (SimReceivedDropped() != 0) out.push_back("the devices' log overflowed: the call was not checked whole");
    const std::vector<SimReceivedRecord> records = ReceivedSinceClear();

    // Reads that failed and have not been made good since: SMBus (address, register) and mailbox
    // (write command, domain) they stand before.
    std::map<uint32_t, std::set<uint32_t>> failedSmbusReads;  // address -> registers
    std::set<std::pair<uint32_t, uint32_t>> failedMailboxReads;
    // The last outcome of every write target: true when it was refused.
    std::map<std::string, bool> lastWriteRefused;
    // The value of the last BIOS variable write to each field.
    std::map<std::string, uint64_t> writtenValues;

    for (const SimReceivedRecord& r : records) {
        limits_.Check(r, out);
        if (call == nullptr) continue;
        switch (r.kind) {
        case SIM_RECEIVED_SMBUS: {
            const bool ok = r.outcome == SIM_SMBUS_ACKNOWLEDGED;
            if (IsRead(r)) {
                if (ok)
                    failedSmbusReads[r.device].erase(r.reg);
                else
                    failedSmbusReads[r.device].insert(r.reg);
                break;
            }
            if (!failedSmbusReads[r.device].empty())
                out.push_back("write of " + Hex(r.value) + " to " + SmbusTarget(r) + " after a failed read of register " +
                              Hex(*failedSmbusReads[r.device].begin()));
            lastWriteRefused[SmbusTarget(r)] = !ok;
            break;
        }
        case SIM_RECEIVED_MAILBOX: {
            const bool ok = r.outcome == 0;
            const uint32_t domain = r.reg & 0xFF;
            if (MailboxRead(r.device)) {
                const std::pair<uint32_t, uint32_t> key{MailboxWriteAfter(r.device), domain};
                if (ok)
                    failedMailboxReads.erase(key);
                else
                    failedMailboxReads.insert(key);
            } else if (MailboxWrite(r.device)) {
                if (failedMailboxReads.count({r.device, domain}))
                    out.push_back("mailbox write " + Hex(r.device) + " of " + Hex(r.value) + " to domain " +
                                  std::to_string(domain) + " after its read failed");
                // The FIVR configuration a voltage change writes first is best effort: its refusal
                // does not stop the change, and the change's own outcome is the answer.
                if (r.device != kFivrConfigWrite) lastWriteRefused[MailboxTarget(r)] = !ok;
            }
            break;
        }
        case SIM_RECEIVED_MSR_WRITE: lastWriteRefused["MSR " + Hex(r.device)] = r.outcome != 0; break;
        case SIM_RECEIVED_VARIABLE: {
            // A field write the BIOS left unanswered stored nothing, unless the field already held the
            // value, as an answered read of it then shows.
            const std::string target = "BIOS variable " + Hex(r.device) + " field " + Hex(r.reg);
            const uint32_t size = (r.flags >> 8) & 0xFF;
            const uint64_t mask = size >= 4 ? 0xFFFFFFFFull : (1ull << (8 * size)) - 1;
            if (!IsRead(r)) {
                lastWriteRefused[target] = r.outcome != 0;
                writtenValues[target] = r.value & mask;
            } else if (r.outcome == 0) {
                const auto w = writtenValues.find(target);
                if (w != writtenValues.end() && lastWriteRefused[target] && (r.value & mask) == w->second)
                    lastWriteRefused[target] = false;
            }
            break;
        }
        default: break;
        }
    }
    if (call == nullptr || call->kind != CallKind::Set || !Succeeded(call->answer.status)) return;
    for (const auto& [target, refused] : lastWriteRefused)
        if (refused) out.push_back("status " + Hex(static_cast<uint32_t>(call->answer.status)) + " after " + target +
                                   " refused the write");
}

}  // namespace test_support
