#include "fuzz/item_set_load.h"

#include <cstring>
#include <memory>
#include <new>

#include "firmware/discovery.h"
#include "hw/igd.h"
#include "items/cpu/ratio_staging.h"
#include "plugin/chain_runner.h"
#include "plugin/entry_points.h"
#include "sim/control.h"

namespace item_set_fuzz {

namespace {

// One arena, built afresh in place for every load (4 MiB of zeros, as a fresh
// library's arena): a heap block, so that it is made once.
plugin::ItemArena* FreshArena() {
    static void* const storage = ::operator new(sizeof(plugin::ItemArena), std::align_val_t{alignof(plugin::ItemArena)});
    return std::construct_at(static_cast<plugin::ItemArena*>(storage));
}

// The static data of the library that a load finds zeroed and the chains
// and the items then fill: entry-point thunks, slots, discovered firmware
// addresses, the ratios staged between commits, the graphics flag.
void ForgetLibraryState() {
    firmware::ResetDiscovery();
    plugin::UnbindEntryPoints();
    for (plugin::ChainSource chain : plugin::ChainOrder())
        for (const plugin::ItemEntry& e : chain()) *e.slot = nullptr;
    for (uint8_t* table : {plugin::PCoreLiveRatios, plugin::PCoreBiosRatios, plugin::ECoreLiveRatios,
                           plugin::ECoreBiosRatios})
        std::memset(table, 0, plugin::kCoreGroups);
    plugin::PCoreGroupCount = 0;
    hw::IGD_OR_OGD = 0;
}

}  // namespace

bool LoadItemSet(const char* board, std::vector<RegisteredItem>& items) {
    items.clear();
    if (SimSelectBoard(board) != 0) return false;
    ForgetLibraryState();
    NemloClear();
    plugin::ItemArena* arena = FreshArena();
    for (plugin::ChainSource chain : plugin::ChainOrder()) plugin::RunChain(chain(), *arena);
    NemloEntry entry{};
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        RegisteredItem item{entry, {}};
        entry.info(&item.descriptor);
        items.push_back(item);
    }
    return true;
}

}  // namespace item_set_fuzz
