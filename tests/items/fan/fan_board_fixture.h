// The fan control and hardware monitor chains built on a fresh board of the
// given profile, and the port log decoded into the chip writes it made
// (configuration registers by device, monitor registers by bank) so tests can
// check their order.
#pragma once
#include <vector>

#include "sim/firmware/global_lock_firmware.h"
#include "tests/support/chain_board.h"

namespace fan_test {

using namespace plugin;

inline constexpr const char* kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";
inline constexpr const char* kLimitGuid = "4034591C-48EA-4CDC-864F-E7CB61CFD0F2";

using test_support::AsTraced;
using test_support::Counter;
using test_support::Field;
using test_support::SetField;
using test_support::Traced;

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

inline uint32_t WindowReads() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < SimPortLogCount(); ++i) {
        SimPortAccess a{};
        SimPortLogEntry(i, &a);
        if (!a.write && a.port >= 0xA00 && a.port <= 0xAFF) ++n;
    }
    return n;
}

class FanBoardTest : public test_support::ChainBoard {
protected:
    void SetUp() override { Build("k900b"); }

    // A fresh board; `beforeChains` may change it before the items are built.
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChains = [] {}) {
        SelectBoard(profile, beforeChains);
        RunChains({FanControlChain(), HardwareMonitorChain()});
        Quiet();
    }
    static void HoldLockForever() {
        ASSERT_TRUE(sim::BoardGlobalLockFirmware().HoldLock(sim::GlobalLockFirmware::kForever));
    }
};

}  // namespace fan_test
