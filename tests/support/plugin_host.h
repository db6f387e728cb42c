// Runs the real plug-in library as a host does, on a fresh simulated board:
// load (process attach runs every chain and registers the items), the
// registry's entries with their descriptors, and the calls through them.
// Shared by the cost measurements, the fault campaigns and the fuzzers.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/nemlo/nemlo_host.h"
#include "sim/control.h"

namespace test_support {

struct RegisteredItem {
    NemloEntry entry{};
    ItemDescriptor descriptor{};  // as the info entry point answered (texts point into the library)
};

class PluginHost {
public:
    explicit PluginHost(std::string libraryPath) : path_(std::move(libraryPath)) {}
    ~PluginHost() { Unload(); }
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // A fresh board of `board`, the registry cleared, the library loaded and every
    // registered entry described once. False (with Error()) when the board is unknown
    // or the library does not load.
    bool Start(const char* board) {
        Unload();
        if (SimSelectBoard(board) != 0) return Fail(std::string("unknown board ") + board);
        return Load();
    }
    // Loads the library on the board as it stands (counters and clock untouched).
    bool Load() {
        Unload();
        NemloClear();
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return Fail(dlerror());
        items_.clear();
        NemloEntry entry{};
        for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
            RegisteredItem item{entry, {}};
            entry.info(&item.descriptor);
            items_.push_back(item);
        }
        return true;
    }
    // Process detach; the registry's entries point into the library, so they go too.
    void Unload() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
        items_.clear();
        NemloClear();
    }

    const std::vector<RegisteredItem>& Items() const { return items_; }
    const RegisteredItem* Find(ItemId id) const {
        for (const RegisteredItem& item : items_)
            if (item.descriptor.id == id) return &item;
        return nullptr;
    }
    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    std::string path_;
    void* handle_ = nullptr;
    std::vector<RegisteredItem> items_;
    std::string error_;
};

// One call through a registered entry point with a fresh status record.
inline ItemStatus CallGet(const RegisteredItem& item, int32_t value = 0, void* data = nullptr,
                          uint32_t dataSize = 0) {
    ItemStatus s{};
    s.value = value;
    s.data = data;
    s.dataSize = dataSize;
    item.entry.get(&s);
    return s;
}
inline ItemStatus CallSet(const RegisteredItem& item, int32_t value, uint32_t operation, void* data = nullptr,
                          uint32_t dataSize = 0) {
    ItemStatus s{};
    s.value = value;
    s.operation = operation;
    s.data = data;
    s.dataSize = dataSize;
    item.entry.set(&s);
    return s;
}

}  // namespace test_support
