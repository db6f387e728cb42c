// The processor's running-average power limit registers: units, package power
// information, the package power limits with their lock bit, and the package
// energy counter, which advances with the board's clock at the package power
// the board is drawing and wraps at 32 bits.
#pragma once
#include <cstdint>

#include "sim/core/device.h"
#include "sim/cpu/msr_file.h"

namespace sim {

class PackagePowerRegisters : public Device, public MsrDevice {
public:
    static constexpr uint32_t kPowerUnit = 0x606;
    static constexpr uint32_t kPowerLimit = 0x610;
    static constexpr uint32_t kEnergyStatus = 0x611;
    static constexpr uint32_t kPowerInfo = 0x614;

    const char* Name() const override { return "package-power-msrs"; }
    void Attach(Board& board) override;
    uint64_t Read(uint32_t index) override;
    void Write(uint32_t index, uint64_t value) override;
    // The limits programmed and the energy counted so far (not the fused units, nor the power the
    // board is drawing, which is its load).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;

    void SetPowerMilliwatts(uint32_t milliwatts);
    uint32_t PowerMilliwatts() const { return milliwatts_; }
    void SetEnergyCounter(uint32_t counts);
    // The processor's fused facts: its units and its power information.
    void SetUnits(uint64_t value) {
        Integrate();
        units_ = value;
    }
    void SetPowerInfo(uint64_t value) { info_ = value; }
    // The limits the processor holds the package to (mW; 0 when disabled),
    // the programmed ones clamped to its minimum and maximum power.
    uint32_t Pl1InForceMilliwatts() const { return InForce(limits_ & 0xFFFF); }
    uint32_t Pl2InForceMilliwatts() const { return InForce((limits_ >> 32) & 0xFFFF); }

private:
    void Integrate();
    uint32_t InForce(uint64_t field) const;

    Board* board_ = nullptr;
    uint64_t units_ = 0;
    uint64_t info_ = 0;
    uint64_t limits_ = 0;
    uint32_t milliwatts_ = 0;
    uint32_t counter_ = 0;
    uint64_t remainder_ = 0;  // energy not yet counted, in units of 1e-9 counts
    uint64_t integratedUs_ = 0;
    bool counterStuck_ = false;
};

}  // namespace sim
