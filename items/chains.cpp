#include "items/chains.h"

namespace plugin {

namespace {

ItemChain EmptyChain() { return {}; }

// Group 0x03 must run before 0x0E: its graphics items compute the
// integrated-graphics flag that the VRM constructors read.
constexpr ChainSource kChainOrder[] = {
    &SystemInfoChain, &CpuTuningChain, &FanControlChain, &EmptyChain, &HardwareMonitorChain, &OcProfileChain,
    &PowerPlatformChain, &VrmChain, &BootChain, &WatchdogChain, &LightingChain, &EmptyChain,
};
static_assert(sizeof(kChainOrder) / sizeof(kChainOrder[0]) == 12);

}  // namespace

std::span<const ChainSource> ChainOrder() { return kChainOrder; }

}  // namespace plugin
