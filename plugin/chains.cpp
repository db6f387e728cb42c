#include "plugin/chain_runner.h"
#include "plugin/chains.h"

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

void RunAllChains() {
    for (ChainSource chain : kChainOrder) RunChain(chain(), PluginArena());
}

C_ITEM** FindItemSlot(ItemId id) {
    for (ChainSource chain : kChainOrder)
        for (const ItemEntry& entry : chain())
            if (entry.descriptor.id == id) return entry.slot;
    return nullptr;
}

}  // namespace plugin
