// Builds the boot, watchdog and lighting chains on a fresh board of the given
// profile, as the plug-in's entry does, and reaches their items by id.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "sim/acpi_tables.h"
#include "sim/control.h"
#include "tests/support/item_calls.h"

namespace boot_test {

using namespace plugin;

inline constexpr const char* kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";
inline constexpr const char* kGlobalGuid = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";

inline constexpr ItemId kEnterSetup = 0x10070002, kFastBoot = 0x10080003, kBootModeAfterG3 = 0x10080004;
inline constexpr ItemId kWatchdog = 0x11060007;
inline constexpr ItemId kGlimWdl = 0x13060056, kS0Switch = 0x13060040, kS5Switch = 0x13060044;

// A DSDT without the "RAMB" object: the variable service finds no buffer.
inline void HideVariableBuffer() {
    const std::vector<uint8_t> aml = {0x08, 'X', 'X', 'X', 'X', 0};
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kDsdtAddress, sim::DsdtWithBody(aml));
    firmware::ResetDiscovery();
}
inline void RestoreVariableBuffer() {
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kDsdtAddress, sim::StandardDsdt(true, true));
    firmware::ResetDiscovery();
}

inline uint64_t Counter(const char* name) { return SimCounterValue(static_cast<uint32_t>(SimCounterByName(name))); }

class BootItems : public ::testing::Test {
protected:
    void SetUp() override { Build("k900b"); }
    void TearDown() override { EXPECT_EQ(SimOpenMappingCount(), 0u); }

    // A fresh board; `beforeChains` may change it before the items are built.
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChains = [] {}) {
        ASSERT_EQ(SimSelectBoard(profile), 0) << profile;
        firmware::ResetDiscovery();
        NemloClear();
        beforeChains();
        SimClearTrace();
        SimResetCounters();
        arena_ = std::make_unique<ItemArena>();
        for (ItemChain chain : {BootChain(), WatchdogChain(), LightingChain()}) {
            for (const ItemEntry& e : chain) *e.slot = nullptr;
            RunChain(chain, *arena_);
        }
        creationTrace_ = Trace();
        creationSmis_ = Counter("smi");
        creationPortAccesses_ = Counter("port_read") + Counter("port_write");
        SimResetCounters();
        SimClearTrace();
        SimClearPortLog();
    }

    C_ITEM& Item(ItemId id) {
        C_ITEM** slot = FindItemSlot(id);
        EXPECT_TRUE(slot != nullptr && *slot != nullptr) << std::hex << id;
        return **slot;
    }
    ItemStatus Get(ItemId id) { return test_support::GetItemAsHost(Item(id)); }
    ItemStatus Set(ItemId id, int32_t value, uint32_t operation = OP_STORE | OP_APPLY) {
        return test_support::SetItemAsHost(Item(id), value, operation);
    }
    static uint32_t Field(const char* variable, const char* guid, uint32_t offset) {
        uint32_t v = 0;
        EXPECT_EQ(SimReadVariableField(variable, guid, offset, 1, &v), 0) << variable << " +" << offset;
        return v;
    }
    static uint32_t LedByte(uint32_t offset) { return Field("SetupLedData", kSetupGuid, offset); }
    static std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
        return lines;
    }

    std::unique_ptr<ItemArena> arena_;
    std::vector<std::string> creationTrace_;  // the trace lines of building the chains
    uint64_t creationSmis_ = 0;
    uint64_t creationPortAccesses_ = 0;
};

}  // namespace boot_test
