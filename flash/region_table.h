// The flash part and its regions as the update module knows them.
#pragma once
#include <cstdint>
#include <string_view>

namespace floq {

inline constexpr uint32_t kFlashSize = 0x02000000;
inline constexpr uintptr_t kFlashWindowPhys = 0xFE000000;  // flash offset o is at window + o
inline constexpr uintptr_t kUpperHalfPhys = 0xFF000000;    // flash offsets 0x01000000 and above
inline constexpr uint32_t kUpperHalfOffset = 0x01000000;
inline constexpr uint32_t kUpperHalfSize = 0x01000000;
inline constexpr uint32_t kBlockSize = 0x1000;

struct FlashRegion {
    uint32_t offset;
    uint32_t size;
    const char* name;  // pointer of the build's width
};

inline constexpr FlashRegion kRegionTable[] = {
    {0x00000000, 0x700000, "ME"},
    {0x00700000, 0x010000, "FV_BIOS_RECOVERY_PATH"},
    {0x00710000, 0x8F0000, "FV_MAIN_EXTENDED"},
    {0x01000000, 0x030000, "NVRAM"},
    {0x01030000, 0x030000, "NVRAM_BACKUP"},
    {0x01060000, 0x010000, "FV_BACKUP"},
    {0x01070000, 0x010000, "FV_EVENT_LOG"},
    {0x01080000, 0x010000, "IGD"},
    {0x01090000, 0x200000, "FV_DATA"},
    {0x01290000, 0x040000, "FV_US_MAIN"},
    {0x012D0000, 0x9F0000, "FV_MAIN"},
    {0x01CC0000, 0x010000, "FV_US_MR_ROM"},
    {0x01CD0000, 0x0C0000, "FV_BB_AFTER_MEMORY_WRAPPER"},
    {0x01D90000, 0x080000, "FV_FSP_S"},
    {0x01E10000, 0x0E0000, "FV_FSP_M"},
    {0x01EF0000, 0x010000, "FV_FSP_T"},
    {0x01F00000, 0x100000, "FV_BB"},
};
inline constexpr int kRegionCount = sizeof kRegionTable / sizeof kRegionTable[0];
static_assert(kRegionCount == 17);
static_assert(sizeof(FlashRegion) == 8 + sizeof(void*));

constexpr bool RegionTableIsSound() {
    for (int i = 0; i < kRegionCount; ++i) {
        const FlashRegion& r = kRegionTable[i];
        if (r.size == 0 || r.offset > kFlashSize || r.size > kFlashSize - r.offset) return false;
        if (i > 0 && r.offset != kRegionTable[i - 1].offset + kRegionTable[i - 1].size) return false;
        // Regions the module writes or checks lie in the upper half on 64 KiB boundaries.
        if (r.offset >= kUpperHalfOffset && (r.offset % 0x10000 != 0 || r.size % 0x10000 != 0)) return false;
    }
    return kRegionTable[kRegionCount - 1].offset + kRegionTable[kRegionCount - 1].size == kFlashSize;
}
static_assert(RegionTableIsSound());

// Row index of the region with exactly this name, or -1.
int FindRegion(const char* name);

// Not constexpr: a lookup that reaches it is no constant expression, so an unknown name does not compile.
inline void NoRegionOfThatName() {}

// The region with exactly this name, looked up while compiling.
consteval const FlashRegion& RegionNamed(const char* name) {
    for (const FlashRegion& r : kRegionTable)
        if (std::string_view(r.name) == name) return r;
    NoRegionOfThatName();
    return kRegionTable[0];
}

}  // namespace floq
