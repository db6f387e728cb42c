// The memory modules' PMICs on the SMBus, register files whose outputs are
// worked out from the registers whenever they are asked for.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "sim/core/board.h"
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_device.h"

namespace sim {

// The DDR5 PMICs of the memory modules, PMIC n at 0x48 + n.
class MemoryModulePmics : public Device {
public:
    static constexpr uint8_t kFirstAddress = 0x48;
    static constexpr unsigned kSlots = 4;
    enum class Output { Vdd, Vddq, Vpp, VddFrequency, VddqFrequency, VppFrequency, Ldo18, Ldo10,
                        CurrentCapability0, CurrentCapability1, CurrentCapability2 };

    explicit MemoryModulePmics(SmbusHostController& bus) : bus_(bus) {}
    const char* Name() const override { return "smbus-pmics"; }
    void Attach(Board& board) override;
    // Its registers as last written (sim/smbus/smbus_live_state.cpp).
    bool KeepsLiveState() const override { return true; }
    void LiveState(StateFields& fields) override;
    // mV, kHz or mA; false when no PMIC sits at the address
    bool Value(uint8_t address, Output output, int32_t& value) const;

private:
    SmbusHostController& bus_;
    std::array<std::unique_ptr<SmbusRegisterFile>, kSlots> pmics_;
};

}  // namespace sim
