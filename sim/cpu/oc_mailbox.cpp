#include "sim/cpu/oc_mailbox.h"

#include "sim/core/board.h"
#include "sim/core/cost_model.h"
#include "sim/core/received_log.h"

namespace sim {
namespace {

using namespace oc;

constexpr uint64_t kRunBusy = 1ull << 63;
constexpr size_t kLogLimit = 1u << 16;
// The regulators refuse targets above 2.0 V.
constexpr uint32_t kMaxVoltageTarget = 2048;
// Base clock the PLL can lock to, kHz.
constexpr uint32_t kMinBaseClockKhz = 40000;
constexpr uint32_t kMaxBaseClockKhz = 538000;
// FIVR word: bit 2 FIVR fault handling off, bit 3 efficiency management off; the rest reserved.
constexpr uint32_t kFivrDefinedBits = 0x0C;
// AVX word: bits 9:5 AVX ratio offset, bits 14:10 AVX-512 ratio offset; the rest reserved.
constexpr uint32_t kAvxDefinedBits = 0x7FE0;
// Bits an unsettled register shows changed: each pattern touches both halves, and so do the two
// patterns' differences.
constexpr uint64_t kUnsettledBits[2] = {0x0000FF000000FFFFull, 0x0000F0F00000F0F0ull};

constexpr uint32_t Capability(uint8_t maxRatio, bool ratioOc) {
    return maxRatio | (ratioOc ? 1u << 8 : 0) | 1u << 9 | 1u << 10;
}
constexpr uint32_t Ratio(uint32_t vf) { return vf & 0xFF; }
constexpr uint32_t Target(uint32_t vf) { return (vf >> 8) & 0xFFF; }
constexpr int32_t Offset(uint32_t vf) {
    const int32_t field = static_cast<int32_t>(vf >> 21);
    return field & 0x400 ? field - 0x800 : field;
}

// The levels the part asks for while no target is set, by domain; 0: the domain has no supply of its
// own (the cache domains run on the core rail).
constexpr std::array<int32_t, kDomainCount> kFusedMillivolts = {1200, 1100, 0, 0, 1050, 0};

// 1/1024 V to mV, rounded, as the processor converts its fields.
int32_t FixedToMillivolts(int32_t units) {
    const int32_t magnitude = units < 0 ? -units : units;
    const int32_t mv = (magnitude * 1000 + 512) >> 10;
    return units < 0 ? -mv : mv;
}

}  // namespace

bool OcMailbox::CommandDone() const { return board_->NowUs() >= busyUntilUs_; }

void OcMailbox::Attach(Board& board) {
    board_ = &board;
    const BoardProfile& p = board.Profile();
    const bool unlocked = p.cpuUnlocked;
    // Cores: 85 at most; the favoured cores run at 58 without overclocking.
    domains_[0] = {true, Capability(85, unlocked), 58};
    if (p.integratedGraphics) domains_[1] = {true, Capability(60, true), 0};
    domains_[2] = {true, Capability(60, unlocked && p.ringRatioOc), 50};
    domains_[4] = {true, Capability(0, false), 0};
    if (p.efficientCores != 0) domains_[5] = {true, Capability(0, false), 0};
    fivr_ = 0x0C;
    avx_ = 1u << 10;  // AVX-512 offset 1
    baseClockKhz_ = 100000;
    board.Msrs().Attach(kMailboxMsr, this);
}

uint64_t OcMailbox::Read(uint32_t) {
    if (busy_ && CommandDone()) busy_ = false;
    if (busy_ || board_->Profile().mailboxStuckBusy) return (busy_ ? inFlight_ : image_) | kRunBusy;
    if (board_->Fault(FaultKind::MailboxBusy)) {
        BoardReceived().Add({SIM_RECEIVED_MAILBOX_READ, 0, 0, 0, 1, 0, image_ | kRunBusy, board_->NowUs()});
        return image_ | kRunBusy;
    }
    if (board_->Fault(FaultKind::MailboxUnstableReadBack)) {
        // The register is caught mid-update: bits of both halves are in flux, and no two reads
        // in a row catch them alike.
        const uint64_t shown = image_ ^ kUnsettledBits[unsettledReads_++ % 2];
        BoardReceived().Add({SIM_RECEIVED_MAILBOX_READ, 0, 0, 0, 2, 0, shown, board_->NowUs()});
        return shown;
    }
    return image_;
}

void OcMailbox::Write(uint32_t, uint64_t value) {
    if (busy_ && !CommandDone()) return;  // the processor ignores writes while it works
    busy_ = false;
    if ((value & kRunBusy) == 0 || board_->Profile().mailboxStuckBusy) {
        image_ = value & ~kRunBusy;
        return;
    }
    const auto data = static_cast<uint32_t>(value);
    const auto command = static_cast<uint8_t>(value >> 32);
    const auto domain = static_cast<uint8_t>(value >> 40);
    const auto subIndex = static_cast<uint8_t>(value >> 48);
    board_->Count().Add(Counter::MailboxCommand);

    Reply reply{0, kSuccess};
    if (board_->Profile().mailboxRejects)
        reply.completion = kLocked;
    else if (board_->Fault(FaultKind::MailboxReject))
        reply.completion = IsWrite(command) ? kWriteFailed : kReadFailed;
    else
        reply = Run(command, domain, subIndex, data);

    if (log_.size() < kLogLimit) log_.push_back({board_->NowUs(), data, command, domain, subIndex, reply.completion});
    BoardReceived().Add({SIM_RECEIVED_MAILBOX, command, domain | uint32_t{subIndex} << 8, 0, reply.completion, 0, data,
                         board_->NowUs()});
    inFlight_ = value;
    image_ = (value & 0x00FFFF0000000000ull) | uint64_t{reply.completion} << 32 | reply.data;
    busy_ = true;
    busyUntilUs_ = board_->NowUs() + Latency(command);
}

bool OcMailbox::RailMillivolts(unsigned domain, int32_t& millivolts) const {
    if (domain >= kDomainCount || !domains_[domain].present || kFusedMillivolts[domain] == 0) return false;
    const uint32_t vf = domains_[domain].vfSettings;
    const int32_t base = Target(vf) != 0 ? FixedToMillivolts(static_cast<int32_t>(Target(vf))) : kFusedMillivolts[domain];
    const int32_t mv = base + FixedToMillivolts(Offset(vf));
    millivolts = mv < 0 ? 0 : mv;
    return true;
}

bool OcMailbox::IsWrite(uint8_t command) {
    return command == kWriteVfSettings || command == kWriteFivrConfig || command == kWriteAvxWord ||
           command == kWriteBaseClock;
}

uint64_t OcMailbox::Latency(uint8_t command) {
    if (command == kWriteVfSettings) return cost::kMailboxVoltageWriteUs;
    if (command == kWriteBaseClock) return cost::kMailboxBaseClockWriteUs;
    return cost::kMailboxCommandUs;
}

OcMailbox::Reply OcMailbox::Run(uint8_t command, uint8_t domain, uint8_t subIndex, uint32_t data) {
    const bool perDomain = command == kReadCapability || command == kReadVfSettings || command == kWriteVfSettings;
    if (perDomain && (domain >= kDomainCount || !domains_[domain].present || subIndex != 0))
        return {0, kInvalidDomain};
    switch (command) {
    case kReadCapability: return {domains_[domain].capability, kSuccess};
    case kReadVfSettings: return {domains_[domain].vfSettings, kSuccess};
    case kWriteVfSettings: return WriteVfSettings(domain, data);
    case kReadFivrConfig: return {fivr_, kSuccess};
    case kWriteFivrConfig:
        if (data & ~kFivrDefinedBits) return {0, kWriteFailed};
        fivr_ = data;
        return {0, kSuccess};
    case kReadAvxWord: return {avx_, kSuccess};
    case kWriteAvxWord:
        if (data & ~kAvxDefinedBits) return {0, kWriteFailed};
        avx_ = data;
        return {0, kSuccess};
    case kReadBaseClock: return {baseClockKhz_, kSuccess};
    case kWriteBaseClock:
        if (data > largestBaseClockKhz_) largestBaseClockKhz_ = data;
        if (data < kMinBaseClockKhz || data > kMaxBaseClockKhz) return {0, kWriteFailed};
        baseClockKhz_ = data;
        return {0, kSuccess};
    default: return {0, kUnknownCommand};
    }
}

OcMailbox::Reply OcMailbox::WriteVfSettings(uint8_t domain, uint32_t data) {
    Domain& d = domains_[domain];
    if (Target(data) > largestTarget_) largestTarget_ = Target(data);
    if (Offset(data) > largestOffset_) largestOffset_ = Offset(data);
    if (Offset(data) < smallestOffset_) smallestOffset_ = Offset(data);
    const uint32_t ratio = Ratio(data);
    // Ratio 0 asks for the part's own ceiling.
    if (ratio != 0 && ratio != Ratio(d.vfSettings)) {
        if ((d.capability & 0x100) == 0) return {0, kLocked};
        if (ratio > (d.capability & 0xFF)) return {0, kRatioTooHigh};
    }
    if (Target(data) > kMaxVoltageTarget) return {0, kVoltageTooHigh};
    d.vfSettings = data;
    return {0, kSuccess};
}

}  // namespace sim
