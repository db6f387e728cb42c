// Physical memory of the simulated board: named regions backed by host
// storage, with accounting of every mapping and injectable mapping failures.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/core/counters.h"
#include "sim/core/zeroed_buffer.h"

namespace sim {

// A region's bytes are its own (zero pages until used), or a device's storage that the region
// only shows (the flash window shows the chip).
struct MemoryRegion {
    std::string name;
    uint64_t base;
    uint64_t size;
    uint8_t* bytes;
    ZeroedBuffer owned;
    // Run once, before the region's bytes are first reached (a device filling them on demand).
    std::function<void()> prepare;
    uint64_t End() const { return base + size; }
};

struct OpenMapping {
    uint64_t phys;
    uint32_t length;
    uint8_t* linear;
};

class PhysMemory {
public:
    explicit PhysMemory(Counters& counters) : counters_(counters) {}
    void Clear();

    // Adds a region filled with `fill`; regions must not overlap.
    MemoryRegion& AddRegion(const std::string& name, uint64_t base, uint64_t size, uint8_t fill = 0);
    // Adds a region whose bytes are `storage` (kept by its owner for as long as the region lives);
    // `prepare`, when given, runs before anything first reaches them.
    MemoryRegion& AddExternalRegion(const std::string& name, uint64_t base, uint64_t size, uint8_t* storage,
                                    std::function<void()> prepare = nullptr);
    MemoryRegion* FindRegion(const std::string& name);

    // Host pointer to [phys, phys+length) when it lies inside one region, else null.
    uint8_t* Resolve(uint64_t phys, uint64_t length);

    // Backdoor access for devices and tests (not counted as mappings).
    bool Read(uint64_t phys, void* out, uint64_t length);
    bool Write(uint64_t phys, const void* in, uint64_t length);

    // The driver's MapPhysToLin / UnmapPhysicalMemory.
    uint8_t* Map(uint64_t phys, uint32_t length, uintptr_t* handle);
    void Unmap(uintptr_t handle, const uint8_t* linear);

    // Registers that live in a region but behave as registers: `refresh` is
    // told the range of every mapping over them when it opens (so reads see
    // their current state) and when it closes (to take what was written).
    using RegisterRefresh = std::function<void(uint64_t phys, uint64_t length)>;
    void AddRegisterWindow(uint64_t start, uint64_t length, RegisterRefresh refresh) {
        windows_.push_back(RegisterWindow{start, start + length, std::move(refresh)});
    }

    void InjectMapFailure(uint64_t start, uint64_t length) { failures_.push_back({start, start + length}); }
    // Asked at every mapping request; a mapping fails when it answers true (the fault layer's map_failure).
    void SetMapFaultSource(std::function<bool()> source) { mapFault_ = std::move(source); }
    void ClearMapFailures() { failures_.clear(); }

    // Exact mappings: each mapping gets storage of its own, exactly as long as
    // the mapping, filled from the region when it opens and written back (the
    // bytes that changed) when it closes, so that the address sanitizer sees
    // any access outside it. Open mappings then no longer share their bytes
    // with each other or with the devices; for fuzzing the readers of
    // firmware tables. A fresh board maps the usual way.
    void SetExactMappings(bool on) { exact_ = on; }

    size_t OpenMappingCount() const { return open_.size(); }
    const std::map<uintptr_t, OpenMapping>& OpenMappings() const { return open_; }

    // Contiguous blocks for AllocatePhysMemory, from the pool region.
    void SetAllocationPool(uint64_t base, uint64_t size);
    uint64_t Allocate(uint32_t size, uintptr_t* handle);
    void Free(uintptr_t handle);
    size_t LiveAllocationCount() const { return allocations_.size(); }
    // Hand out blocks from a second pool above 4 GiB (what a 64-bit driver may do), or the usual one again.
    void UseHighAllocationPool(bool on);

private:
    struct Range {
        uint64_t start, end;
    };
    bool FailureCovers(uint64_t start, uint64_t end) const;
    void RefreshWindows(uint64_t phys, uint64_t length);
    struct RegisterWindow {
        uint64_t start, end;
        RegisterRefresh refresh;
    };
    std::vector<RegisterWindow> windows_;

    Counters& counters_;
    std::vector<MemoryRegion> regions_;
    std::vector<Range> failures_;
    std::function<bool()> mapFault_;
    std::map<uintptr_t, OpenMapping> open_;
    struct ExactCopy {
        uint8_t* region;                // where the mapped bytes live
        std::vector<uint8_t> bytes;     // what the mapping hands out
        std::vector<uint8_t> original;  // as they were when it opened
    };
    bool exact_ = false;
    std::map<uintptr_t, ExactCopy> exactCopies_;
    uintptr_t nextHandle_ = 0x1000;
    uint64_t poolBase_ = 0, poolSize_ = 0;
    uint64_t lowPoolBase_ = 0, lowPoolSize_ = 0;
    bool highPoolAdded_ = false;
    std::map<uintptr_t, Range> allocations_;  // handle -> block
};

}  // namespace sim
