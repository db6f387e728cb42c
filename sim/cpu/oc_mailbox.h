// The processor's overclocking mailbox behind MSR 0x150. A write with bit 63
// set starts a command; the processor keeps bit 63 set until the command has
// run (its latency on the board's clock), then shows the reply data in bits
// 31:0 and the completion code in bits 39:32. Writes while busy are ignored.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/core/device.h"
#include "sim/core/rail_source.h"
#include "sim/cpu/msr_file.h"

namespace sim {

class Board;

namespace oc {

inline constexpr uint32_t kMailboxMsr = 0x150;
inline constexpr uint32_t kDomainCount = 6;  // 0 cores, 1 graphics, 2 cache, 3 (none), 4 system agent, 5 L2
inline constexpr uint8_t kSystemAgentDomain = 4;

// Commands the processor knows.
enum Command : uint8_t {
    kReadCapability = 0x01,
    kReadVfSettings = 0x10,
    kWriteVfSettings = 0x11,
    kReadFivrConfig = 0x14,
    kWriteFivrConfig = 0x15,
    kReadAvxWord = 0x1A,
    kWriteAvxWord = 0x1B,
    kReadBaseClock = 0x22,
    kWriteBaseClock = 0x23,
};

// Completion codes (bits 39:32 of the reply).
enum Completion : uint8_t {
    kSuccess = 0x00,
    kLocked = 0x01,
    kInvalidDomain = 0x02,
    kRatioTooHigh = 0x03,
    kVoltageTooHigh = 0x04,
    kNotSupported = 0x05,
    kWriteFailed = 0x06,
    kReadFailed = 0x07,
    kUnknownCommand = 0x1F,
};

struct Domain {
    bool present = false;
    uint32_t capability = 0;  // reply of command 0x01: bits 7:0 max ratio, 8 ratio OC, 9-10 voltage flags
    uint32_t vfSettings = 0;  // packed: ratio 7:0, target 19:8, mode 20, offset 31:21
};

struct LoggedCommand {
    uint64_t timeUs;
    uint32_t data;
    uint8_t command, domain, subIndex, completion;
};

}  // namespace oc

class OcMailbox : public Device, public MsrDevice, public RailSource {
public:
    const char* Name() const override { return "oc-mailbox"; }
    void Attach(Board& board) override;
    uint64_t Read(uint32_t index) override;
    void Write(uint32_t index, uint64_t value) override;
    // The settings it was given (each domain's voltage/frequency settings, the FIVR, AVX and base
    // clock words) and the register as it stands; not its log.
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

    oc::Domain& DomainAt(uint32_t domain) { return domains_.at(domain); }
    uint32_t& FivrWord() { return fivr_; }
    uint32_t& AvxWord() { return avx_; }
    uint32_t& BaseClockKhz() { return baseClockKhz_; }
    // The level the processor asks of a domain's supply (the output is the domain number): the
    // domain's own fused level, or the target set for it, with its offset added. false for a
    // domain the part does not have or that has no supply of its own.
    bool RailMillivolts(unsigned domain, int32_t& millivolts) const override;

    const std::vector<oc::LoggedCommand>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // The extremes of what the processor was ever asked to apply.
    uint32_t LargestVoltageTarget() const { return largestTarget_; }  // 1/1024 V
    int32_t LargestVoltageOffset() const { return largestOffset_; }   // 1/1024 V, signed
    int32_t SmallestVoltageOffset() const { return smallestOffset_; }
    uint32_t LargestBaseClockKhz() const { return largestBaseClockKhz_; }

private:
    struct Reply {
        uint32_t data;
        uint8_t completion;
    };
    Reply Run(uint8_t command, uint8_t domain, uint8_t subIndex, uint32_t data);
    Reply WriteVfSettings(uint8_t domain, uint32_t data);
    // The running command has had its time on the board's clock.
    bool CommandDone() const;
    static bool IsWrite(uint8_t command);
    static uint64_t Latency(uint8_t command);

    Board* board_ = nullptr;
    std::array<oc::Domain, oc::kDomainCount> domains_{};
    uint32_t fivr_ = 0;
    uint32_t avx_ = 0;
    uint32_t baseClockKhz_ = 0;

    uint64_t image_ = 0;     // what a read shows once the command has run
    uint64_t inFlight_ = 0;  // the image as written, shown while busy
    uint64_t busyUntilUs_ = 0;
    bool busy_ = false;
    uint32_t unsettledReads_ = 0;

    std::vector<oc::LoggedCommand> log_;
    uint32_t largestTarget_ = 0;
    int32_t largestOffset_ = 0;
    int32_t smallestOffset_ = 0;
    uint32_t largestBaseClockKhz_ = 0;
};

}  // namespace sim
