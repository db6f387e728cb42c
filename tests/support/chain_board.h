// A fresh board of a chosen profile with some of the plug-in's chains built on
// it as the library's entry builds them, and the calls a test makes of the
// items: by id, as the host makes them.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "plugin/entry_points.h"
#include "sim/control.h"
#include "tests/support/board_probes.h"
#include "tests/support/item_calls.h"

namespace test_support {

// The ids the host's registry holds, in registration order.
inline std::vector<ItemId> RegisteredIds() {
    std::vector<ItemId> ids;
    NemloEntry entry;
    for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
        ItemDescriptor d{};
        entry.info(&d);
        ids.push_back(d.id);
    }
    return ids;
}

// What building the last chains did: the trace lines, the counters, the items offered.
struct ChainCreation {
    std::vector<std::string> trace;
    std::vector<uint64_t> counters;
    uint32_t offered = 0;

    uint64_t Counter(const char* name) const {
        const int counter = SimCounterByName(name);
        EXPECT_GE(counter, 0) << "the board has no counter " << name;
        return counter < 0 ? 0 : counters.at(static_cast<uint32_t>(counter));
    }
};

class ChainBoard : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(SimOpenMappingCount(), 0u); }

    // A fresh board of the profile, as at the library's load: discovery, the host's registry and the
    // entry points start afresh, and no chain's slot holds an item. `beforeChains` may change the board.
    template <class F = void (*)()>
    void SelectBoard(const char* profile, F beforeChains = [] {}) {
        ASSERT_EQ(SimSelectBoard(profile), 0) << profile;
        firmware::ResetDiscovery();
        NemloClear();
        plugin::UnbindEntryPoints();
        for (plugin::ChainSource chain : plugin::ChainOrder())
            for (const plugin::ItemEntry& e : chain()) *e.slot = nullptr;
        beforeChains();
        arena_ = std::make_unique<plugin::ItemArena>();
    }

    // Runs the chains in the order given, offering their items to the host's registry, and keeps what
    // that did in `creation_`.
    void RunChains(std::initializer_list<plugin::ItemChain> chains) {
        SimClearTrace();
        SimResetCounters();
        const uint32_t before = NemloEntryCount();
        for (plugin::ItemChain chain : chains) plugin::RunChain(chain, *arena_);
        creation_ = {TraceLines(), CounterSnapshot(), NemloEntryCount() - before};
    }

    // Creates a chain's items as its rows say, hidden rows with only their id, but offers them to no
    // registry: the entry points stay free for the tests that register.
    void CreateUnregistered(plugin::ItemChain chain) {
        for (const plugin::ItemEntry& e : chain) {
            ItemDescriptor d = e.descriptor;
            if (e.offer == plugin::Offer::Hidden) d = ItemDescriptor{.id = e.descriptor.id};
            void* memory = arena_->Allocate(e.size);
            ASSERT_NE(memory, nullptr);
            *e.slot = e.construct(memory, d);
        }
    }

    // Forgets what the board counted, traced and logged so far.
    static void Quiet() {
        SimResetCounters();
        SimClearTrace();
        SimClearPortLog();
        SimClearOcMailboxLog();
    }

    static plugin::C_ITEM& Item(ItemId id) {
        plugin::C_ITEM** slot = plugin::FindItemSlot(id);
        EXPECT_TRUE(slot != nullptr && *slot != nullptr) << std::hex << id;
        return **slot;
    }
    static ItemDescriptor Info(ItemId id) {
        ItemDescriptor d{};
        Item(id).GetInfo(&d);
        return d;
    }
    static ItemStatus Get(ItemId id) { return GetItemAsHost(Item(id)); }
    static ItemStatus Set(ItemId id, int32_t value, uint32_t operation = OP_STORE | OP_APPLY) {
        return SetItemAsHost(Item(id), value, operation);
    }
    // SetItem with a block; dataSize as given.
    static ItemStatus SetBlock(ItemId id, void* data, uint32_t dataSize) {
        ItemStatus s{};
        s.data = data;
        s.dataSize = dataSize;
        plugin::GuardedSetItem(&Item(id), &s);
        return s;
    }
    ItemStatus SetWords(ItemId id, std::vector<uint32_t> words) {
        words_ = std::move(words);
        return SetBlock(id, words_.data(), static_cast<uint32_t>(4 * words_.size()));
    }
    static std::vector<std::string> Trace() { return TraceLines(); }

    std::unique_ptr<plugin::ItemArena> arena_;
    ChainCreation creation_;
    std::vector<uint32_t> words_;
};

}  // namespace test_support
