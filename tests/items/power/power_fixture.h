// Builds groups 0x09 and 0x0B on a fresh board of the given profile, as the
// plug-in's entry does, and reaches their items through their slots.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "sim/board.h"
#include "sim/control.h"
#include "tests/support/item_calls.h"

namespace power_test {

using namespace plugin;

inline constexpr const char* kOcmr = "VARSTORE_OCMR_SETTINGS_NAME";
inline constexpr const char* kOcmrAp = "VARSTORE_OCMR_SETTINGS_AP_DATA_NAME";
inline constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";

// Items of group 0x0B by id.
inline constexpr ItemId kTurboProfile = 0x0B060024;
inline constexpr ItemId kPowerSave = 0x0B060055;
inline constexpr ItemId kPptCtrl = 0x0B060080;
inline constexpr ItemId kPptLimit = 0x0B060081;
inline constexpr ItemId kPptValue = 0x0B060082;
inline constexpr ItemId kPptPsFlag = 0x0B060083;

inline uint64_t Counter(const char* name) { return SimCounterValue(static_cast<uint32_t>(SimCounterByName(name))); }

inline uint32_t Field(const char* variable, const char* guid, uint32_t offset, uint32_t size = 1) {
    uint32_t v = 0;
    EXPECT_EQ(SimReadVariableField(variable, guid, offset, size, &v), 0) << variable << " " << offset;
    return v;
}
inline void SetField(const char* variable, const char* guid, uint32_t offset, uint32_t size, uint32_t value) {
    EXPECT_EQ(SimWriteVariableField(variable, guid, offset, size, value), 0) << variable << " " << offset;
}

// The package limits as programmed, in watts at the default power unit (1/8 W).
inline uint32_t Pl1Watts() { return (SimReadMsr(0x610) & 0x7FFF) / 8; }
inline uint32_t Pl2Watts() { return ((SimReadMsr(0x610) >> 32) & 0x7FFF) / 8; }

// An item that stands in for another in its slot and records what it is asked to store.
class RecordingItem : public C_ITEM {
public:
    RecordingItem(ItemId id, std::vector<std::pair<ItemId, int32_t>>* log) : C_ITEM(Descriptor(id)), log_(log) {}
    void SetItem(ItemStatus* pStatus) override {
        if (pStatus->operation & OP_STORE) log_->emplace_back(GetId(), pStatus->value);
        pStatus->status = STATUS_OK;
    }

private:
    static ItemDescriptor Descriptor(ItemId id) {
        ItemDescriptor d{};
        d.id = id;
        return d;
    }
    std::vector<std::pair<ItemId, int32_t>>* log_;
};

class PowerItems : public ::testing::Test {
protected:
    void SetUp() override { Build("k900b"); }
    void TearDown() override { EXPECT_EQ(SimOpenMappingCount(), 0u); }

    // A fresh board and fresh items of both groups; `beforeChains` may change the board first.
    // The items are created as the chains create them, but offered to no registry: the library's
    // entry points are few and bound for the life of the process (the chain tests register).
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChains = [] {}) {
        BuildBoard(profile, beforeChains);
        for (ItemChain chain : {OcProfileChain(), PowerPlatformChain()}) CreateUnregistered(chain);
        SimResetCounters();
        SimClearTrace();
    }
    template <class F = void (*)()>
    void BuildBoard(const char* profile, F beforeChains = [] {}) {
        ASSERT_EQ(SimSelectBoard(profile), 0) << profile;
        firmware::ResetDiscovery();
        NemloClear();
        beforeChains();
        SimClearTrace();
        arena_ = std::make_unique<ItemArena>();
    }
    void CreateUnregistered(ItemChain chain) {
        for (const ItemEntry& e : chain) {
            ItemDescriptor d = e.descriptor;
            if (e.offer == Offer::Hidden) d = ItemDescriptor{.id = e.descriptor.id};
            void* memory = arena_->Allocate(e.size);
            ASSERT_NE(memory, nullptr);
            *e.slot = e.construct(memory, d);
        }
    }

    static C_ITEM& Item(ItemId id) {
        C_ITEM** slot = FindItemSlot(id);
        EXPECT_TRUE(slot != nullptr && *slot != nullptr) << std::hex << id;
        return **slot;
    }
    static ItemDescriptor Info(ItemId id) {
        ItemDescriptor d{};
        Item(id).GetInfo(&d);
        return d;
    }
    static ItemStatus Get(ItemId id) { return test_support::GetItemAsHost(Item(id)); }
    static ItemStatus Set(ItemId id, int32_t value, uint32_t operation = OP_STORE) {
        return test_support::SetItemAsHost(Item(id), value, operation);
    }
    static std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
        return lines;
    }
    static std::vector<ItemId> Registered() {
        std::vector<ItemId> ids;
        NemloEntry entry;
        for (uint32_t i = 0; NemloEntryAt(i, &entry) == 0; ++i) {
            ItemDescriptor d{};
            entry.info(&d);
            ids.push_back(d.id);
        }
        return ids;
    }

    std::unique_ptr<ItemArena> arena_;
};

// Puts a recording item in the slots of the given ids for the life of the object.
class SlotRecorder {
public:
    explicit SlotRecorder(std::initializer_list<ItemId> ids) {
        for (ItemId id : ids) {
            C_ITEM** slot = FindItemSlot(id);
            saved_.emplace_back(slot, *slot);
            stand_ins_.push_back(std::make_unique<RecordingItem>(id, &log));
            *slot = stand_ins_.back().get();
        }
    }
    ~SlotRecorder() {
        for (auto& [slot, item] : saved_) *slot = item;
    }
    std::vector<std::pair<ItemId, int32_t>> log;

private:
    std::vector<std::pair<C_ITEM**, C_ITEM*>> saved_;
    std::vector<std::unique_ptr<RecordingItem>> stand_ins_;
};

}  // namespace power_test
