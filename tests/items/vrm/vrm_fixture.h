// Groups 0x03 and 0x0E built on a fresh board of the given profile, in the
// order the plug-in's entry runs them, and the regulators' registers.
#pragma once
#include <string>
#include <vector>

#include "hw/igd.h"
#include "tests/support/chain_board.h"

namespace vrm_test {

using namespace plugin;

// These two names together select the variable whose one-byte fields a test can write through
// SimWriteVariableField before the chains run.
inline constexpr const char* kOcmr = "VARSTORE_OCMR_SETTINGS_NAME";
inline constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";
inline constexpr uint8_t kVr = 0x20, kInputRail = 0x22;

inline constexpr ItemId kCpuLoadLine = 0x0E080020, kCpuCurrent = 0x0E080021, kCpuSwitching = 0x0E070022,
                        kCpuFixedFrequency = 0x0E010025, kCpuDuty = 0x0E080024, kCpuPhase = 0x0E080026,
                        kGraphicsLoadLine = 0x0E08002A, kGraphicsCurrent = 0x0E08002B,
                        kGraphicsSwitching = 0x0E070072, kGraphicsFixedFrequency = 0x0E010075,
                        kInputLoadLine = 0x0E08002C;

using test_support::Counter;
using test_support::FaultKind;
using test_support::Poke;
using test_support::Reg;
using test_support::TraceLines;
using test_support::Transactions;
inline int32_t Setting(uint32_t setting) {
    int32_t v = -1;
    EXPECT_EQ(SimVrmSettingValue(setting, &v), 0) << setting;
    return v;
}
class VrmItems : public test_support::ChainBoard {
protected:
    void SetUp() override { Build("k900b"); }
    void TearDown() override {
        ChainBoard::TearDown();
        EXPECT_EQ(SimGlobalLockWord() & 0x2, 0u) << "the lock is never kept across a return";
    }

    // A fresh board; `beforeChains` may change it (its BIOS fields) first.
    // Group 0x03 runs first unless told otherwise, as in the plug-in; `creation_` holds what
    // building group 0x0E did.
    template <class F = void (*)()>
    void Build(const char* profile, F beforeChains = [] {}, bool cpuChainFirst = true) {
        SelectBoard(profile, [&] {
            hw::IGD_OR_OGD = 0;  // as at load
            beforeChains();
        });
        if (cpuChainFirst) RunChains({CpuTuningChain()});
        RunChains({VrmChain()});
        Quiet();
    }
};


}  // namespace vrm_test
