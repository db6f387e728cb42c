// The processor's model-specific registers that the tuning items read and
// write: platform information, flex ratio, miscellaneous enables, the turbo
// ratio limits of both core types and the cache ratio limits.
#include "sim/cpu/msr_file_registers.h"

#include <optional>

#include "sim/core/board.h"
#include "sim/core/state_fields.h"

namespace sim {
namespace {

constexpr uint32_t kPlatformInfo = 0xCE;       // 15:8 base ratio, 28 turbo ratio limits programmable
constexpr uint32_t kFlexRatio = 0x194;         // 15:8 flex ratio, 16 flex enable, 19:17 overclocking bins
constexpr uint32_t kMiscEnable = 0x1A0;        // 38 turbo disengaged
constexpr uint32_t kTurboRatioLimit = 0x1AD;   // byte n: performance-core group n
constexpr uint32_t kETurboRatioLimit = 0x650;  // byte n: efficient-core group n
constexpr uint32_t kRingRatioLimit = 0x620;    // 6:0 maximum, 14:8 minimum cache ratio

constexpr uint64_t kBaseRatio = 30;
constexpr uint64_t kEfficiencyRatio = 8;  // 47:40 of the platform information

// Bytes of one ratio per group: the two favoured performance cores run higher.
constexpr uint64_t kPerformanceTurbo = 0x3737373737373A3Aull;  // 58, 58, then 55
constexpr uint64_t kEfficientTurbo = 0x2B2B2B2B2B2B2B2Bull;    // 43

}  // namespace
void ProcessorRegisters::Attach(Board& board) {
    const BoardProfile& p = board.Profile();
    MsrFile& msrs = board.Msrs();
    msrs_ = &msrs;
    msrs.Set(kPlatformInfo, kEfficiencyRatio << 40 | (p.cpuUnlocked ? 1ull << 28 : 0) | kBaseRatio << 8);
    msrs.Set(kFlexRatio, (p.cpuUnlocked ? 7ull << 17 : 0) | (p.flexRatio ? 1ull << 16 : 0) |
                             uint64_t{p.flexRatio} << 8);
    msrs.Set(kMiscEnable, 0x850089 | (p.turboDisengaged ? 1ull << 38 : 0));
    msrs.Set(kTurboRatioLimit, kPerformanceTurbo);
    msrs.Set(kETurboRatioLimit, p.efficientCores ? kEfficientTurbo : 0);
    ring_.emplace(msrs, 0x0832, 0x7F7F);  // cache ratio 8 to 50
    msrs.Attach(kRingRatioLimit, &*ring_);
}

void ProcessorRegisters::LiveState(StateFields& fields) {
    for (uint32_t index : {kFlexRatio, kMiscEnable, kTurboRatioLimit, kETurboRatioLimit}) {
        uint64_t value = msrs_->Read(index);
        fields.Field(value);
        if (fields.Loading()) msrs_->Set(index, value);
    }
    fields.Field(ring_->Value());
}

}  // namespace sim
