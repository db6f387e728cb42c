#include "plugin/chain_runner.h"

#include "plugin/entry_points.h"
#include "plugin/registry.h"
#include "platform/trace.h"

namespace plugin {

namespace {

void CreateOfferedItem(const ItemEntry& entry, ItemArena& arena) {
    ItemDescriptor local = entry.descriptor;
    Trace("to initialize item %08X\n", local.id);
    void* memory = arena.Allocate(entry.size);
    if (memory == nullptr) return;  // the item cannot exist: slot stays null, nothing registered
    C_ITEM* item = entry.construct(memory, local);
    *entry.slot = item;
    item->GetInfo(&local);  // constructors may have added flags
    if (local.flags & ITEM_FLAG_INTERNAL) {
        Trace("register internal item %08X\n", local.id);
        return;
    }
    Trace("register item %08X\n", local.id);
    ItemEntryPoints entryPoints;
    if (!BindEntryPoints(entry.slot, &entryPoints)) {
        Trace("no entry points left for item %08X\n", local.id);  // the item exists but the host never sees it
        return;
    }
    Register(entryPoints.info, entryPoints.get, entryPoints.set);
}

// The constructor gets a descriptor with only the id filled in, and the item takes its slot
// without being registered.
void CreateHiddenItem(const ItemEntry& entry, ItemArena& arena) {
    ItemDescriptor local{};
    local.id = entry.descriptor.id;
    void* memory = arena.Allocate(entry.size);
    if (memory == nullptr) return;
    *entry.slot = entry.construct(memory, local);
}

}  // namespace

const ItemEntry* RunCreationStep(ItemChain chain, const ItemEntry* step, ItemArena& arena) {
    if (step->offer == Offer::Offered)
        CreateOfferedItem(*step, arena);
    else
        CreateHiddenItem(*step, arena);
    // With three rows the steps go 0, 1, 2, then null.
    const ItemEntry* next = step + 1;
    return next == chain.data() + chain.size() ? nullptr : next;
}

void RunChain(ItemChain chain, ItemArena& arena) {
    if (chain.empty()) return;
    for (const ItemEntry* step = chain.data(); step != nullptr; step = RunCreationStep(chain, step, arena)) {
    }
}

void RunAllChains() {
    for (ChainSource chain : ChainOrder()) RunChain(chain(), PluginArena());
}

C_ITEM** FindItemSlot(ItemId id) {
    for (ChainSource chain : ChainOrder())
        for (const ItemEntry& entry : chain())
            if (entry.descriptor.id == id) return entry.slot;
    return nullptr;
}

}  // namespace plugin
