// The two auxiliary rail regulators on the SMBus, register files whose
// outputs are worked out from the registers whenever they are asked for.
#pragma once
#include <cstdint>

#include "sim/core/board.h"
#include "sim/core/rail_source.h"
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_device.h"

namespace sim {

// The two auxiliary regulators (the same part at 0x10 and 0x15). Each rail
// register holds a sign-magnitude count of 10 mV steps from the rail's
// nominal level: bit 7 below, bits 6:0 the number of steps.
struct AuxRail {
    uint8_t address;  // 7-bit
    uint8_t reg;
    int32_t nominalMillivolts;
};

class AuxRegulators : public Device, public RailSource {
public:
    static constexpr AuxRail kMemoryController{0x10, 3, 1116};
    static constexpr AuxRail kPllTermination{0x10, 2, 1050};
    static constexpr AuxRail kCpuSmallRail18{0x15, 1, 1800};
    static constexpr AuxRail kPchCore{0x15, 2, 820};
    static constexpr AuxRail kPchPrimary105{0x15, 3, 1050};
    // Their outputs as a rail source numbers them.
    enum Output : unsigned { kMemoryControllerOutput, kPllTerminationOutput, kCpuSmallRail18Output, kPchCoreOutput,
                             kPchPrimary105Output, kOutputs };
    static constexpr AuxRail kOutputRails[kOutputs] = {kMemoryController, kPllTermination, kCpuSmallRail18, kPchCore,
                                                       kPchPrimary105};

    explicit AuxRegulators(SmbusHostController& bus) : bus_(bus) {}
    const char* Name() const override { return "smbus-aux-regulators"; }
    void Attach(Board& board) override;
    // Its registers as last written (sim/smbus/smbus_live_state.cpp).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;
    // false when no regulator answers at the rail's address
    bool OutputMillivolts(const AuxRail& rail, int32_t& millivolts) const;
    bool RailMillivolts(unsigned output, int32_t& millivolts) const override {
        return output < kOutputs && OutputMillivolts(kOutputRails[output], millivolts);
    }

private:
    SmbusHostController& bus_;
    SmbusRegisterFile a_{0x10, SmbusRegisterFile::Layout::Bytes};
    SmbusRegisterFile b_{0x15, SmbusRegisterFile::Layout::Bytes};
};

}  // namespace sim
