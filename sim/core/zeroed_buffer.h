// A zero-filled block of host memory that costs nothing until it is used:
// the allocator hands large blocks out as fresh zero pages, so nothing is
// written up front and untouched pages never become resident.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "sim/core/zeroed_block_pool.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sim {

// Large blocks go back to the pool of the next board (sim/zeroed_block_pool.h).
struct FreeDeleter {
    size_t size = 0;
    void operator()(uint8_t* p) const { GiveBackZeroedBlock(p, size); }
};
using ZeroedBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// Null when the host has no memory left.
inline ZeroedBuffer MakeZeroedBuffer(size_t size) { return ZeroedBuffer(TakeZeroedBlock(size), FreeDeleter{size}); }

// The same for a block that is filled whole once it is used (a staged capsule): it may take huge
// pages, so that filling 32 MiB costs a few dozen page faults instead of eight thousand.
inline ZeroedBuffer MakeZeroedBufferFilledWhole(size_t size) {
    ZeroedBuffer b = MakeZeroedBuffer(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = 2u << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(b.get()) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(b.get()) + size) & ~(kHuge - 1);
    if (b && end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
#endif
    return b;
}

}  // namespace sim
