// Builds group 0x03 on a fresh board of the given profile, as the plug-in's
// entry does, and reaches its items through their slots.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "items/cpu/cpu_slots.h"
#include "items/cpu/ratio_staging.h"
#include "plugin/chain_runner.h"
#include "plugin/entry_points.h"
#include "items/chains.h"
#include "sim/control.h"
#include "tests/support/item_calls.h"

namespace cpu_test {

using plugin::C_ITEM;
using plugin::CpuSlot;
using plugin::CpuTuningChain;
using plugin::ItemArena;
using plugin::ItemEntry;
inline constexpr const char* kOcmr = "VARSTORE_OCMR_SETTINGS_NAME";
inline constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";
inline constexpr uint32_t kForever = 0xFFFFFFFF;

inline uint64_t Counter(const char* name) { return SimCounterValue(static_cast<uint32_t>(SimCounterByName(name))); }
inline uint32_t FaultKind(const char* name) {
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (std::strcmp(SimFaultName(k), name) == 0) return k;
    ADD_FAILURE() << name;
    return 0;
}

class CpuItems : public ::testing::Test {
protected:
    void SetUp() override { Build("k900b"); }
    void TearDown() override { EXPECT_EQ(SimOpenMappingCount(), 0u); }

    // A fresh board and a fresh chain; `beforeChain` may change the processor first.
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChain = [] {}) {
        ASSERT_EQ(SimSelectBoard(profile), 0) << profile;
        firmware::ResetDiscovery();
        NemloClear();
        plugin::UnbindEntryPoints();  // the registry starts afresh, and so do the thunks
        for (uint8_t* table : {plugin::PCoreLiveRatios, plugin::PCoreBiosRatios, plugin::ECoreLiveRatios,
                               plugin::ECoreBiosRatios})
            std::memset(table, 0, plugin::kCoreGroups);
        beforeChain();
        arena_ = std::make_unique<ItemArena>();
        plugin::RunChain(CpuTuningChain(), *arena_);
        SimClearOcMailboxLog();
        SimResetCounters();
        SimClearTrace();
    }

    C_ITEM& Item(CpuSlot slot) { return **plugin::CpuItemSlot(slot); }
    ItemDescriptor Info(CpuSlot slot) {
        ItemDescriptor d{};
        Item(slot).GetInfo(&d);
        return d;
    }
    ItemStatus Get(CpuSlot slot) { return test_support::GetItemAsHost(Item(slot)); }
    ItemStatus Set(CpuSlot slot, int32_t value, uint32_t operation) {
        return test_support::SetItemAsHost(Item(slot), value, operation);
    }
    uint32_t OcmrByte(uint32_t offset) {
        uint32_t v = 0;
        EXPECT_EQ(SimReadVariableField(kOcmr, kOcmrGuid, offset, 1, &v), 0);
        return v;
    }
    uint32_t Vf(uint32_t domain) {
        uint32_t packed = 0;
        EXPECT_EQ(SimCpuVfSettings(domain, &packed), 0);
        return packed;
    }
    // The mailbox commands run since the chain was built.
    std::vector<SimOcMailboxCommand> Commands() {
        std::vector<SimOcMailboxCommand> out(SimOcMailboxLogCount());
        for (uint32_t i = 0; i < out.size(); ++i) SimOcMailboxLogEntry(i, &out[i]);
        return out;
    }
    bool Ran(uint8_t command) {
        for (const auto& c : Commands())
            if (c.command == command) return true;
        return false;
    }
    std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
        return lines;
    }

    std::unique_ptr<ItemArena> arena_;
};

}  // namespace cpu_test
