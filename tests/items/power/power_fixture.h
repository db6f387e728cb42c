// Groups 0x09 and 0x0B built on a fresh board of the given profile, and a
// stand-in item that records what a setting item asks of the items it drives.
#pragma once
#include <memory>
#include <vector>

#include "sim/core/board.h"
#include "tests/support/chain_board.h"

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

using test_support::Counter;
using test_support::Field;
using test_support::RegisteredIds;
using test_support::SetField;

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

class PowerItems : public test_support::ChainBoard {
protected:
    void SetUp() override { Build("k900b"); }

    // A fresh board and fresh items of both groups; `beforeChains` may change the board first.
    // The items are created as the chains create them, but offered to no registry (the chain tests
    // register).
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChains = [] {}) {
        BuildBoard(profile, beforeChains);
        for (ItemChain chain : {OcProfileChain(), PowerPlatformChain()}) CreateUnregistered(chain);
        SimResetCounters();
        SimClearTrace();
    }
    template <class F = void (*)()>
    void BuildBoard(const char* profile, F beforeChains = [] {}) {
        SelectBoard(profile, beforeChains);
        SimClearTrace();
    }

    // The items of these groups store only, unless told to apply.
    static ItemStatus Set(ItemId id, int32_t value, uint32_t operation = OP_STORE) {
        return ChainBoard::Set(id, value, operation);
    }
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
