// The item arena: one static 4 MiB region handed out by bumping a count.
// Nothing is freed; once a request is refused the count stays past the end,
// so every later request is refused too.
#pragma once
#include <cstdint>

namespace plugin {

class ItemArena {
public:
    static constexpr uint32_t kSize = 0x400000;
    static constexpr uint32_t kAlignment = 8;  // every request is rounded up to keep objects aligned

    constexpr ItemArena() = default;

    void* Allocate(uint32_t size);
    uint32_t Used() const { return used_; }

private:
    alignas(kAlignment) unsigned char storage_[kSize]{};
    uint32_t used_ = 0;
};

// The plug-in's own arena.
ItemArena& PluginArena();

}  // namespace plugin
