#include "model/arena.h"

namespace plugin {

void* ItemArena::Allocate(uint32_t size) {
    const uint64_t rounded = (uint64_t{size} + kAlignment - 1) & ~uint64_t{kAlignment - 1};
    const uint32_t offset = used_;
    const uint64_t next = uint64_t{used_} + rounded;
    // The count never wraps: a refused request leaves it at or past the end.
    used_ = next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
    if (next > kSize) return nullptr;
    return storage_ + offset;
}

namespace {
constinit ItemArena g_pluginArena;
}

ItemArena& PluginArena() { return g_pluginArena; }

}  // namespace plugin
