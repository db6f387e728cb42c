// Group 0x03 built on a fresh board of the given profile, its items reached
// through their slots, and the processor's state as the items leave it.
#pragma once
#include <cstring>

#include "items/cpu/cpu_slots.h"
#include "items/cpu/ratio_staging.h"
#include "tests/support/chain_board.h"

namespace cpu_test {

using plugin::C_ITEM;
using plugin::CpuSlot;
using plugin::CpuTuningChain;
using plugin::ItemArena;
using plugin::ItemEntry;
using test_support::Counter;
using test_support::FaultKind;
using test_support::Poke;
using test_support::Reg;
using test_support::Transactions;
inline constexpr const char* kOcmr = "VARSTORE_OCMR_SETTINGS_NAME";
inline constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";
inline constexpr uint32_t kForever = 0xFFFFFFFF;

class CpuItems : public test_support::ChainBoard {
protected:
    void SetUp() override { Build("k900b"); }

    // A fresh board and a fresh chain; `beforeChain` may change the processor first.
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChain = [] {}) {
        SelectBoard(profile, [&] {
            for (uint8_t* table : {plugin::PCoreLiveRatios, plugin::PCoreBiosRatios, plugin::ECoreLiveRatios,
                                   plugin::ECoreBiosRatios})
                std::memset(table, 0, plugin::kCoreGroups);
            beforeChain();
        });
        RunChains({CpuTuningChain()});
        Quiet();
    }

    using ChainBoard::Get;
    using ChainBoard::Info;
    using ChainBoard::Item;
    using ChainBoard::Set;
    static C_ITEM& Item(CpuSlot slot) { return **plugin::CpuItemSlot(slot); }
    static ItemDescriptor Info(CpuSlot slot) {
        ItemDescriptor d{};
        Item(slot).GetInfo(&d);
        return d;
    }
    static ItemStatus Get(CpuSlot slot) { return test_support::GetItemAsHost(Item(slot)); }
    static ItemStatus Set(CpuSlot slot, int32_t value, uint32_t operation) {
        return test_support::SetItemAsHost(Item(slot), value, operation);
    }
    static uint32_t OcmrByte(uint32_t offset) { return test_support::Field(kOcmr, kOcmrGuid, offset); }
    static uint32_t Vf(uint32_t domain) {
        uint32_t packed = 0;
        EXPECT_EQ(SimCpuVfSettings(domain, &packed), 0);
        return packed;
    }
    // The mailbox commands run since the chain was built.
    static std::vector<SimOcMailboxCommand> Commands() {
        std::vector<SimOcMailboxCommand> out(SimOcMailboxLogCount());
        for (uint32_t i = 0; i < out.size(); ++i) SimOcMailboxLogEntry(i, &out[i]);
        return out;
    }
    static bool Ran(uint8_t command) {
        for (const auto& c : Commands())
            if (c.command == command) return true;
        return false;
    }
};

}  // namespace cpu_test
