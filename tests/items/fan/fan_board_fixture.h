// Builds the fan control and hardware monitor chains on a fresh board of the
// given profile, reaches their items by id, and decodes the port log into
// the chip writes it made (configuration registers by device, monitor
// registers by bank) so tests can check their order.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firmware/discovery.h"
#include "host/nemlo/nemlo_host.h"
#include "plugin/chain_runner.h"
#include "items/chains.h"
#include "sim/control.h"
#include "sim/global_lock_firmware.h"
#include "tests/support/item_calls.h"

namespace fan_test {

using namespace plugin;

inline constexpr const char* kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";
inline constexpr const char* kLimitGuid = "4034591C-48EA-4CDC-864F-E7CB61CFD0F2";

inline uint64_t Counter(const char* name) { return SimCounterValue(static_cast<uint32_t>(SimCounterByName(name))); }

// One write the chip took, as decoded from the port log.
struct ChipWrite {
    enum Space : uint8_t { Config, Monitor } space;
    uint8_t where;  // logical device or bank
    uint8_t reg;
    uint8_t value;
    bool operator==(const ChipWrite&) const = default;
};

inline std::vector<ChipWrite> DecodeChipWrites() {
    std::vector<ChipWrite> writes;
    uint8_t index = 0, ldn = 0, hwmIndex = 0, bank = 0;
    for (uint32_t i = 0; i < SimPortLogCount(); ++i) {
        SimPortAccess a{};
        SimPortLogEntry(i, &a);
        if (!a.write) continue;
        const uint8_t v = static_cast<uint8_t>(a.value);
        if (a.port == 0x2E) index = v;
        if (a.port == 0x2F) {
            if (index == 0x07) {
                ldn = v;
            } else {
                writes.push_back({ChipWrite::Config, ldn, index, v});
            }
        }
        if (a.port == 0x295) hwmIndex = v;
        if (a.port == 0x296) {
            if (hwmIndex == 0x4E) {
                bank = v & 0x0F;
            } else {
                writes.push_back({ChipWrite::Monitor, bank, hwmIndex, v});
            }
        }
    }
    return writes;
}

// Accesses to the Super I/O's configuration and monitor ports.
inline uint32_t ChipPortAccesses() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < SimPortLogCount(); ++i) {
        SimPortAccess a{};
        SimPortLogEntry(i, &a);
        if (a.port == 0x2E || a.port == 0x2F || a.port == 0x295 || a.port == 0x296) ++n;
    }
    return n;
}

// A trace text as the debug output receives it: each line end as CR LF.
inline std::string AsTraced(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline uint32_t WindowReads() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < SimPortLogCount(); ++i) {
        SimPortAccess a{};
        SimPortLogEntry(i, &a);
        if (!a.write && a.port >= 0xA00 && a.port <= 0xAFF) ++n;
    }
    return n;
}

class FanBoardTest : public ::testing::Test {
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
        arena_ = std::make_unique<ItemArena>();
        for (ItemChain chain : {FanControlChain(), HardwareMonitorChain()}) {
            for (const ItemEntry& e : chain) *e.slot = nullptr;
            RunChain(chain, *arena_);
        }
        Quiet();
    }
    static void Quiet() {
        SimResetCounters();
        SimClearTrace();
        SimClearPortLog();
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
    // SetItem with a block; dataSize as given (the whole block by default).
    ItemStatus SetBlock(ItemId id, void* data, uint32_t dataSize) {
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
    static void HoldLockForever() {
        ASSERT_TRUE(sim::BoardGlobalLockFirmware().HoldLock(sim::GlobalLockFirmware::kForever));
    }
    static uint32_t Field(const char* variable, const char* guid, uint32_t offset) {
        uint32_t v = 0;
        EXPECT_EQ(SimReadVariableField(variable, guid, offset, 1, &v), 0) << variable << " +" << offset;
        return v;
    }
    static void SetField(const char* variable, const char* guid, uint32_t offset, uint32_t value) {
        ASSERT_EQ(SimWriteVariableField(variable, guid, offset, 1, value), 0) << variable << " +" << offset;
    }
    static std::vector<std::string> Trace() {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < SimTraceLineCount(); ++i) lines.emplace_back(SimTraceLine(i));
        return lines;
    }
    static bool Traced(const std::string& line) {
        for (const std::string& l : Trace())
            if (l == AsTraced(line)) return true;
        return false;
    }

    std::unique_ptr<ItemArena> arena_;
    std::vector<uint32_t> words_;
};

}  // namespace fan_test
