#include "tests/costs/probe/load_parts.h"

#include "firmware/bios_variables.h"
#include "firmware/global_lock.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "sim/control.h"

namespace item_costs {

std::vector<LoadPart> MeasureLoadParts(const char* board) {
    static bool ran = false;
    if (ran || SimSelectBoard(board) != 0) return {};
    ran = true;
    NemloClear();

    std::vector<LoadPart> parts;
    LoadPart frame{kFrameGroup, {}};
    {
        const CostSpan span;
        firmware::FindVariableBuffer();
        firmware::GetPm1EventPort();
        span.End(frame.sample);
    }
    parts.push_back(frame);
    for (plugin::ChainSource source : plugin::ChainOrder()) {
        const plugin::ItemChain chain = source();
        if (chain.empty()) continue;
        LoadPart part{static_cast<int>(chain.front().descriptor.id >> 24), {}};
        const uint32_t registeredBefore = NemloEntryCount();
        {
            const CostSpan span;
            plugin::RunChain(chain, plugin::PluginArena());
            span.End(part.sample);
        }
        part.sample.status = static_cast<int32_t>(NemloEntryCount() - registeredBefore);
        parts.push_back(part);
    }
    return parts;
}

}  // namespace item_costs
