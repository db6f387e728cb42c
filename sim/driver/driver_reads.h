// Reads the simulated driver answers as a driver whose copy-out failed: the
// access reaches the device (it is counted and logged as any other), but the
// caller's output is left as it was. One port (any width) and one MSR at a
// time; a board selection ends both.
#pragma once
#include <cstdint>

namespace sim {

struct UnwrittenReads {
    static constexpr uint32_t kNoPort = 0x10000;        // beyond every 16-bit port
    static constexpr uint64_t kNoMsr = uint64_t{1} << 32;  // beyond every 32-bit MSR index
    uint32_t port = kNoPort;
    uint64_t msr = kNoMsr;
};

}  // namespace sim
