// The power-management ICs of the DDR5 memory modules: the module in slot n
// answers at SMBus 0x48 + n. Which slots hold a module is the board's
// profile. Each PMIC is a file of byte registers with its power-on
// settings: VDD, VDDQ 1.1 V and VPP 1.8 V, switching frequencies, the SPD
// hub's LDO outputs.
#include <array>
#include <memory>

#include "sim/smbus_controller.h"

namespace sim {
namespace {

constexpr SmbusRegisterInit kPmicPowerOn[] = {
    {0x21, 0x78},  // VDD: 800 mV + 60 x 5 mV = 1.1 V (bits 7:1)
    {0x25, 0x78},  // VDDQ: 1.1 V
    {0x27, 0x78},  // VPP: 1500 mV + 60 x 5 mV = 1.8 V
    {0x29, 0x10},  // VDD switching frequency 1000 kHz (bits 5:4)
    {0x2A, 0x11},  // VDDQ and VPP switching frequencies 1000 kHz
    {0x2B, 0x42},  // LDO outputs 1.8 V (bits 7:6) and 1.0 V (bits 2:1)
};

class MemoryModulePmics : public Device {
public:
    static constexpr uint8_t kFirstAddress = 0x48;
    static constexpr unsigned kSlots = 4;

    const char* Name() const override { return "smbus-pmics"; }
    void Attach(Board& board) override {
        auto* bus = board.Find<SmbusHostController>();
        for (unsigned n = 0; n < kSlots; ++n) {
            if ((board.Profile().pmicSlots >> n & 1) == 0) continue;
            pmics_[n] = std::make_unique<SmbusRegisterFile>(static_cast<uint8_t>(kFirstAddress + n),
                                                            SmbusRegisterFile::Layout::Bytes, kPmicPowerOn);
            if (bus) bus->AttachDevice(pmics_[n].get());
        }
    }

private:
    std::array<std::unique_ptr<SmbusRegisterFile>, kSlots> pmics_;
};

}  // namespace
}  // namespace sim

using sim::MemoryModulePmics;
SIM_DEVICE(MemoryModulePmics, 21);
