/*
 * Serves physical addresses from host storage. Resolve finds the one region that holds a whole
 * range, both for driver mappings and for the backdoor reads and writes. Map and Unmap add
 * counting, injected failures, register refreshes and optional private copies on top of it, and
 * Allocate hands out zeroed 4 KiB pages from the active pool. Mappings and allocations draw their
 * handles from one counter, which Clear restarts.
 */
#include "sim/chipset/phys_memory.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "sim/core/received_log.h"

namespace sim {

// The pools are forgotten too, so Allocate fails until one is set again. Handles restart at
// 0x1000, so old ones must not be kept across this call.
void PhysMemory::Clear() {
    regions_.clear();
    windows_.clear();
    failures_.clear();
    mapFault_ = nullptr;
    open_.clear();
    exact_ = false;
    exactCopies_.clear();
    allocations_.clear();
    poolBase_ = poolSize_ = 0;
    lowPoolBase_ = lowPoolSize_ = 0;
    highPoolAdded_ = false;
    nextHandle_ = 0x1000;
}

// The returned reference holds only until another region is added, because the vector may move its
// elements.
MemoryRegion& PhysMemory::AddRegion(const std::string& name, uint64_t base, uint64_t size, uint8_t fill) {
    ZeroedBuffer owned = MakeZeroedBuffer(size);
    if (!owned) std::abort();  // the host is out of memory: no board can be built
    if (fill != 0) std::memset(owned.get(), fill, size);
    uint8_t* bytes = owned.get();
    regions_.push_back(MemoryRegion{name, base, size, bytes, std::move(owned), nullptr});
    return regions_.back();
}

MemoryRegion& PhysMemory::AddExternalRegion(const std::string& name, uint64_t base, uint64_t size, uint8_t* storage,
                                            std::function<void()> prepare) {
    regions_.push_back(MemoryRegion{name, base, size, storage, nullptr, std::move(prepare)});
    return regions_.back();
}

MemoryRegion* PhysMemory::FindRegion(const std::string& name) {
    for (auto& r : regions_)
        if (r.name == name) return &r;
    return nullptr;
}

// Comparing offsets instead of end addresses keeps phys + length from overflowing. In a region of
// 0x1000 bytes, a range of 0x10 bytes fits up to offset 0xFF0.
uint8_t* PhysMemory::Resolve(uint64_t phys, uint64_t length) {
    for (auto& r : regions_)
        if (phys >= r.base && length <= r.size && phys - r.base <= r.size - length) {
            // Emptied before it runs, so a prepare function that reaches this region again does
            // not start itself a second time.
            if (r.prepare) std::exchange(r.prepare, nullptr)();
            return r.bytes + (phys - r.base);
        }
    return nullptr;
}

bool PhysMemory::Read(uint64_t phys, void* out, uint64_t length) {
    uint8_t* p = Resolve(phys, length);
    if (p == nullptr) return false;
    if (length != 0) std::memcpy(out, p, length);  // an empty read may come with no buffer at all
    return true;
}

bool PhysMemory::Write(uint64_t phys, const void* in, uint64_t length) {
    uint8_t* p = Resolve(phys, length);
    if (p == nullptr) return false;
    if (length != 0) std::memcpy(p, in, length);
    return true;
}

bool PhysMemory::FailureCovers(uint64_t start, uint64_t end) const {
    for (const auto& f : failures_)
        if (start < f.end && f.start < end) return true;
    return false;
}

uint8_t* PhysMemory::Map(uint64_t phys, uint32_t length, uintptr_t* handle) {
    counters_.Add(Counter::Map);
    uint8_t* linear = nullptr;
    // Asked before the length is checked, so the source sees empty requests as well.
    const bool faulted = mapFault_ && mapFault_();
    if (length != 0 && !faulted && !FailureCovers(phys, phys + length)) linear = Resolve(phys, length);
    if (linear == nullptr) {
        counters_.Add(Counter::MapFailure);
        BoardReceived().Add({SIM_RECEIVED_MAP_REFUSED, static_cast<uint32_t>(phys), length, 0, 0, 0, phys, 0});
        if (handle) *handle = 0;
        return nullptr;
    }
    const uintptr_t h = nextHandle_++;
    // Registers must be brought up to date before an exact copy is taken, or the copy would hold
    // stale values.
    RefreshWindows(phys, length);
    if (exact_) {
        ExactCopy& copy = exactCopies_[h];
        copy.region = linear;
        copy.original.assign(linear, linear + length);
        copy.bytes = copy.original;
        linear = copy.bytes.data();
    }
    open_[h] = OpenMapping{phys, length, linear};
    if (handle) *handle = h;
    return linear;
}

void PhysMemory::Unmap(uintptr_t handle, const uint8_t* linear) {
    counters_.Add(Counter::Unmap);
    auto it = open_.find(handle);
    // A known handle with the wrong pointer counts as unknown too, and its mapping stays open.
    if (it == open_.end() || it->second.linear != linear) {
        counters_.Add(Counter::UnmapUnknown);
        return;
    }
    const OpenMapping closed = it->second;
    open_.erase(it);
    if (auto copy = exactCopies_.find(handle); copy != exactCopies_.end()) {
        const ExactCopy& c = copy->second;
        // Only changed bytes go back, so whatever devices or other mappings wrote to the rest in
        // the meantime survives.
        if (c.bytes != c.original)
            for (size_t i = 0; i < c.bytes.size(); ++i)
                if (c.bytes[i] != c.original[i]) c.region[i] = c.bytes[i];
        exactCopies_.erase(copy);
    }
    // Comes after the write-back, so the window's refresh finds the new bytes in the region.
    RefreshWindows(closed.phys, closed.length);
}

void PhysMemory::RefreshWindows(uint64_t phys, uint64_t length) {
    for (const auto& w : windows_)
        if (phys < w.end && w.start < phys + length) w.refresh(phys, length);
}

void PhysMemory::SetAllocationPool(uint64_t base, uint64_t size) {
    // The low pair remembers this pool, so that switching the high pool off can restore it.
    poolBase_ = lowPoolBase_ = base;
    poolSize_ = lowPoolSize_ = size;
    AddRegion("allocation pool", base, size);
}

void PhysMemory::UseHighAllocationPool(bool on) {
    constexpr uint64_t kHighBase = 0x100000000ull, kHighSize = 0x800000;
    // The region stays once added, because adding it again would overlap the first.
    if (on && !highPoolAdded_) {
        AddRegion("allocation pool above 4 GiB", kHighBase, kHighSize);
        highPoolAdded_ = true;
    }
    poolBase_ = on ? kHighBase : lowPoolBase_;
    poolSize_ = on ? kHighSize : lowPoolSize_;
}

uint64_t PhysMemory::Allocate(uint32_t size, uintptr_t* handle) {
    counters_.Add(Counter::Allocate);
    // A request for 0x1001 bytes takes 0x2000.
    const uint64_t rounded = (uint64_t{size} + 0xFFF) & ~uint64_t{0xFFF};
    // First fit between live blocks, 4 KiB aligned.
    uint64_t candidate = poolBase_;
    bool moved = true;
    // Blocks are visited in handle order, not address order, so moving past one can land on
    // another already checked. The scan repeats until a full pass finds no overlap.
    while (size != 0 && moved) {
        moved = false;
        for (const auto& [h, block] : allocations_)
            if (candidate < block.end && block.start < candidate + rounded) {
                candidate = block.end;
                moved = true;
            }
    }
    if (size == 0 || candidate + rounded > poolBase_ + poolSize_) {
        counters_.Add(Counter::AllocateFailure);
        if (handle) *handle = 0;
        return 0;
    }
    const uintptr_t h = nextHandle_++;
    allocations_[h] = Range{candidate, candidate + rounded};
    // A block reused after Free may hold old data, so it is cleared here.
    if (uint8_t* p = Resolve(candidate, rounded)) std::memset(p, 0, rounded);
    if (handle) *handle = h;
    return candidate;
}

// Works for blocks of either pool, whichever is active now.
void PhysMemory::Free(uintptr_t handle) {
    counters_.Add(Counter::Free);
    if (allocations_.erase(handle) == 0) counters_.Add(Counter::FreeUnknown);
}

}  // namespace sim
