// Little-endian words at any alignment, in bytes the firmware and the
// hardware leave in memory or read from it. Every target of these libraries
// is little-endian x86, so a word is its bytes as they stand.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace le {

static_assert(std::endian::native == std::endian::little);

inline uint16_t Load16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t Load32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint64_t Load64(const void* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store16(void* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
inline void Store32(void* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline void Store64(void* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace le
