// Counters of every kind of access the libraries make on the simulated board.
#pragma once
#include <array>
#include <cstdint>

namespace sim {

enum class Counter : uint32_t {
    PortRead,
    PortWrite,
    MsrRead,
    MsrWrite,
    Map,
    Unmap,
    MapFailure,
    UnmapUnknown,  // an unmap of a handle that was never mapped or already unmapped
    Allocate,
    AllocateFailure,
    Free,
    FreeUnknown,
    Smi,
    MailboxCommand,
    SmbusTransaction,
    Sleep,
    TickQuery,
    TraceLine,
    SegmentCallback,
    Cpuid,
    FlashErase,
    FlashProgram,
    FaultInjected,
    Count_
};

inline constexpr uint32_t kCounterCount = static_cast<uint32_t>(Counter::Count_);

inline constexpr std::array<const char*, kCounterCount> kCounterNames = {
    "port_read", "port_write", "msr_read", "msr_write", "map", "unmap", "map_failure", "unmap_unknown",
    "allocate", "allocate_failure", "free", "free_unknown", "smi", "mailbox_command", "smbus_transaction",
    "sleep", "tick_query", "trace_line", "segment_callback", "cpuid", "flash_erase", "flash_program",
    "fault_injected",
};

class Counters {
public:
    void Add(Counter c, uint64_t n = 1) { values_[static_cast<uint32_t>(c)] += n; }
    uint64_t Get(Counter c) const { return values_[static_cast<uint32_t>(c)]; }
    void Reset() { values_.fill(0); }

private:
    std::array<uint64_t, kCounterCount> values_{};
};

}  // namespace sim
