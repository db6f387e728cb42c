// Builds groups 0x03 and 0x0E on a fresh board of the given profile, in the
// order the plug-in's entry runs them, and reaches the VRM items by id.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "hw/igd.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "plugin/entry_points.h"
#include "sim/control.h"
#include "tests/support/item_calls.h"

namespace vrm_test {

using namespace plugin;

inline constexpr const char* kOcmr = "VARSTORE_OCMR_SETTINGS_NAME";
inline constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";
inline constexpr uint8_t kVr = 0x20, kInputRail = 0x22;

inline constexpr ItemId kCpuLoadLine = 0x0E080020, kCpuCurrent = 0x0E080021, kCpuSwitching = 0x0E070022,
                        kCpuFixedFrequency = 0x0E010025, kCpuDuty = 0x0E080024, kCpuPhase = 0x0E080026,
                        kGraphicsLoadLine = 0x0E08002A, kGraphicsCurrent = 0x0E08002B,
                        kGraphicsSwitching = 0x0E070072, kGraphicsFixedFrequency = 0x0E010075,
                        kInputLoadLine = 0x0E08002C;

inline uint64_t Counter(const char* name) { return SimCounterValue(static_cast<uint32_t>(SimCounterByName(name))); }
inline uint64_t Transactions() { return Counter("smbus_transaction"); }
inline uint32_t FaultKind(const char* name) {
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (std::strcmp(SimFaultName(k), name) == 0) return k;
    ADD_FAILURE() << name;
    return 0;
}
inline uint32_t Reg(uint8_t address, uint8_t reg) {
    uint32_t v = 0;
    EXPECT_EQ(SimSmbusPeek(address, reg, &v), 0);
    return v;
}
inline void Poke(uint8_t address, uint8_t reg, uint32_t v) { ASSERT_EQ(SimSmbusPoke(address, reg, v), 0); }
inline int32_t Setting(uint32_t setting) {
    int32_t v = -1;
    EXPECT_EQ(SimVrmSettingValue(setting, &v), 0) << setting;
    return v;
}
inline std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
    return lines;
}

class VrmItems : public ::testing::Test {
protected:
    void SetUp() override { Build("k900b"); }
    void TearDown() override {
        EXPECT_EQ(SimOpenMappingCount(), 0u);
        EXPECT_EQ(SimGlobalLockWord() & 0x2, 0u) << "the lock is never kept across a return";
    }

    // A fresh board; `beforeChains` may change it (its BIOS fields) first.
    // Group 0x03 runs first unless told otherwise, as in the plug-in.
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChains = [] {}, bool cpuChainFirst = true) {
        ASSERT_EQ(SimSelectBoard(profile), 0) << profile;
        firmware::ResetDiscovery();
        NemloClear();
        UnbindEntryPoints();
        hw::IGD_OR_OGD = 0;  // as at load
        beforeChains();
        arena_ = std::make_unique<ItemArena>();
        for (ItemChain chain : {CpuTuningChain(), VrmChain()})
            for (const ItemEntry& e : chain) *e.slot = nullptr;
        if (cpuChainFirst) RunChain(CpuTuningChain(), *arena_);
        const uint32_t before = NemloEntryCount();
        SimClearTrace();
        SimResetCounters();
        RunChain(VrmChain(), *arena_);
        vrmOffered_ = NemloEntryCount() - before;
        creationTransactions_ = Transactions();
        creationTrace_ = TraceLines();
        SimResetCounters();
        SimClearTrace();
    }

    C_ITEM& Item(ItemId id) {
        C_ITEM** slot = FindItemSlot(id);
        EXPECT_TRUE(slot != nullptr && *slot != nullptr) << std::hex << id;
        return **slot;
    }
    ItemDescriptor Info(ItemId id) {
        ItemDescriptor d{};
        Item(id).GetInfo(&d);
        return d;
    }
    ItemStatus Get(ItemId id) { return test_support::GetItemAsHost(Item(id)); }
    ItemStatus Set(ItemId id, int32_t value, uint32_t operation = OP_STORE | OP_APPLY) {
        return test_support::SetItemAsHost(Item(id), value, operation);
    }

    std::unique_ptr<ItemArena> arena_;
    uint32_t vrmOffered_ = 0;
    uint64_t creationTransactions_ = 0;
    std::vector<std::string> creationTrace_;  // the trace lines of building group 0x0E
};

}  // namespace vrm_test
