// The optimized package power limit of the processor configurations this
// board was tuned for, by lock state and refresh.
#include <span>

#include "hw/package_power.h"
#include "hw/msr.h"

namespace hw {
namespace {

// The core counts and tdp form the key and must all match exactly; limit is the answer.
struct CtdpRow {
    uint8_t performanceCores;
    uint8_t efficientCores;
    uint16_t tdp;    // W
    uint32_t limit;  // W
};

constexpr CtdpRow kUnlockedRefresh[] = {{8, 16, 125, 125}, {8, 12, 125, 80}, {6, 8, 125, 80}};
constexpr CtdpRow kUnlocked[] = {{8, 16, 125, 70}, {8, 8, 125, 80}, {6, 8, 125, 70}};
constexpr CtdpRow kLockedRefresh[] = {{8, 16, 65, 65}, {8, 12, 65, 65}, {6, 8, 65, 65},
                                      {6, 4, 65, 65},  {4, 0, 60, 50},  {4, 0, 58, 50}};
constexpr CtdpRow kLocked[] = {{8, 16, 65, 55}, {8, 8, 65, 55}, {6, 8, 65, 55}, {6, 4, 65, 55}};

// Run at compile time: a row that leaves out its limit would have it filled with 0, and this stops
// the build instead.
constexpr bool AllLimitsSet(std::span<const CtdpRow> rows) {
    for (const CtdpRow& r : rows)
        if (r.limit == 0 || r.tdp == 0) return false;  // 0 means "no optimized value" to the items
    return true;
}
static_assert(AllLimitsSet(kUnlockedRefresh) && AllLimitsSet(kUnlocked) && AllLimitsSet(kLockedRefresh) &&
              AllLimitsSet(kLocked));

constexpr uint32_t kFullyUnlockedBins = 7;

}  // namespace

void GetCtdpOptimizeValue(uint32_t generation, uint8_t refresh, uint32_t performanceCores, uint32_t efficientCores,
                          uint32_t tdp, int32_t* out) {
    // The register is read before the generation is checked, so an unsupported generation still
    // costs a driver call.
    const uint64_t flexRatio = ReadMsr(MSR_FLEX_RATIO);
    if (generation != 1 && generation != 2) return;
    const bool unlocked = MsrBits(flexRatio, 19, 17) == kFullyUnlockedBins;
    // The tables differ in length, and a span carries the row count along with the rows. Only a
    // refresh value of exactly 1 selects the refresh tables.
    const std::span<const CtdpRow> rows = unlocked ? (refresh == 1 ? std::span<const CtdpRow>(kUnlockedRefresh)
                                                                   : std::span<const CtdpRow>(kUnlocked))
                                                   : (refresh == 1 ? std::span<const CtdpRow>(kLockedRefresh)
                                                                   : std::span<const CtdpRow>(kLocked));
    // A locked processor with 6 performance and 4 efficient cores at 65 W gets 65 with refresh 1
    // and 55 otherwise. Callers must preset *out to recognise a miss.
    for (const CtdpRow& r : rows) {
        if (r.performanceCores == performanceCores && r.efficientCores == efficientCores && r.tdp == tdp) {
            *out = static_cast<int32_t>(r.limit);
            return;
        }
    }
}

}  // namespace hw
