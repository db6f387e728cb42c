// A zero-filled block of host memory that costs nothing until it is used:
// the allocator hands large blocks out as fresh zero pages, so nothing is
// written up front and untouched pages never become resident.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace sim {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using ZeroedBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// Null when the host has no memory left.
inline ZeroedBuffer MakeZeroedBuffer(size_t size) {
    return ZeroedBuffer(static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
}

}  // namespace sim
