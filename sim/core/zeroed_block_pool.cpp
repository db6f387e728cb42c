#include "sim/core/zeroed_block_pool.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace sim {
namespace {

#if defined(__linux__)
constexpr size_t kKeptFrom = size_t{1} << 20;  // smaller blocks are cheap to allocate afresh
constexpr size_t kKeptBlocks = 16;             // more than one board's regions

struct KeptBlock {
    uint8_t* block;
    size_t size;
};

// Plain static data, never destroyed: boards built and destroyed at the end of the process still
// find it. Unprotected, as the board is.
constinit KeptBlock g_kept[kKeptBlocks] = {};
constinit size_t g_keptCount = 0;

// Zero again: the edges by hand, the whole pages between them handed back to the system (a private
// anonymous page so dropped reads as zero).
void Rezero(uint8_t* block, size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t begin = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + size) & ~(page - 1);
    if (end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) != 0) {
        std::memset(block, 0, size);
        return;
    }
    std::memset(block, 0, begin - start);
    std::memset(reinterpret_cast<uint8_t*>(end), 0, start + size - end);
}
#endif

}  // namespace

uint8_t* TakeZeroedBlock(size_t size) {
#if defined(__linux__)
    if (size >= kKeptFrom)
        for (size_t i = 0; i < g_keptCount; ++i)
            if (g_kept[i].size == size) {
                uint8_t* block = g_kept[i].block;
                g_kept[i] = g_kept[--g_keptCount];
                return block;  // zeroed when it was given back
            }
#endif
    // The allocator hands large blocks out as fresh zero pages: nothing is written up front.
    return static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
}

void GiveBackZeroedBlock(uint8_t* block, size_t size) {
    if (block == nullptr) return;
#if defined(__linux__)
    if (size >= kKeptFrom && g_keptCount < kKeptBlocks) {
        Rezero(block, size);
        g_kept[g_keptCount++] = KeptBlock{block, size};
        return;
    }
#else
    (void)size;  // nothing is kept: the blocks' owners do not rebuild boards there
#endif
    std::free(block);
}

}  // namespace sim
