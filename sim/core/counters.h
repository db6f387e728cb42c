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
    SleepMs,  // milliseconds slept, all sleeps together
    TickQuery,
    TraceLine,
    SegmentCallback,
    Cpuid,
    FlashErase,
    FlashProgram,
    FaultInjected,
    Lock,  // acquire attempts on the global lock word in the FACS (each locked compare-exchange)
    Count_
};

inline constexpr uint32_t kCounterCount = static_cast<uint32_t>(Counter::Count_);

inline constexpr std::array<const char*, kCounterCount> kCounterNames = {
    "port_read", "port_write", "msr_read", "msr_write", "map", "unmap", "map_failure", "unmap_unknown",
    "allocate", "allocate_failure", "free", "free_unknown", "smi", "mailbox_command", "smbus_transaction",
    "sleep", "sleep_ms", "tick_query", "trace_line", "segment_callback", "cpuid", "flash_erase", "flash_program",
    "fault_injected", "lock",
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
