// The boot, watchdog and lighting chains built on a fresh board of the given
// profile, and the board changes their tests make.
#pragma once
#include <vector>

#include "firmware/discovery.h"
#include "sim/firmware/acpi_tables.h"
#include "tests/support/chain_board.h"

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
    // Replaces the table at the address where RestoreVariableBuffer puts the standard one back.
    // The reset has to follow the replacement, so that the next lookup searches the new table and
    // does not rely on an earlier result.
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kDsdtAddress, sim::DsdtWithBody(aml));
    firmware::ResetDiscovery();
}
inline void RestoreVariableBuffer() {
    sim::BoardAcpiTables().PlaceTable(sim::acpi_layout::kDsdtAddress, sim::StandardDsdt(true, true));
    firmware::ResetDiscovery();
}

using test_support::Counter;
using test_support::Field;

class BootItems : public test_support::ChainBoard {
protected:
    void SetUp() override { Build("k900b"); }

    // A fresh board; `beforeChains` may change it before the items are built; `creation_` holds
    // what building them did.
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChains = [] {}) {
        SelectBoard(profile, beforeChains);
        RunChains({BootChain(), WatchdogChain(), LightingChain()});
        Quiet();
    }
    static uint32_t LedByte(uint32_t offset) { return Field("SetupLedData", kSetupGuid, offset); }
};

}  // namespace boot_test
