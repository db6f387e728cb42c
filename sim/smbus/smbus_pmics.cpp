// The power-management ICs of the DDR5 memory modules: the module in slot n
// answers at SMBus 0x48 + n. Which slots hold a module is the board's
// profile. Each PMIC is a file of byte registers with its power-on
// settings: current capability, VDD, VDDQ 1.1 V and VPP 1.8 V, switching
// frequencies, the SPD hub's LDO outputs.
#include "sim/smbus/smbus_controller.h"
#include "sim/smbus/smbus_pmics.h"

namespace sim {
namespace {

constexpr SmbusRegisterInit kPmicPowerOn[] = {
    {0x1C, 0x80},  // current capability 32 x 125 mA = 4 A (bits 7:2), each of the three outputs
    {0x1E, 0x80},
    {0x1F, 0x80},
    {0x21, 0x78},  // VDD: 800 mV + 60 x 5 mV = 1.1 V (bits 7:1)
    {0x25, 0x78},  // VDDQ: 1.1 V
    {0x27, 0x78},  // VPP: 1500 mV + 60 x 5 mV = 1.8 V
    {0x29, 0x10},  // VDD switching frequency 1000 kHz (bits 5:4)
    {0x2A, 0x11},  // VDDQ and VPP switching frequencies 1000 kHz
    {0x2B, 0x42},  // LDO outputs 1.8 V (bits 7:6) and 1.0 V (bits 2:1)
};

struct Field {
    uint8_t reg, shift, mask;
    int32_t base, step;
};
// Indexed by MemoryModulePmics::Output.
constexpr Field kFields[] = {
    {0x21, 1, 0x7F, 800, 5},  {0x25, 1, 0x7F, 800, 5}, {0x27, 1, 0x7F, 1500, 5},
    {0x29, 4, 0x03, 750, 250}, {0x2A, 4, 0x03, 750, 250}, {0x2A, 0, 0x03, 750, 250},
    {0x2B, 6, 0x03, 1700, 100}, {0x2B, 1, 0x03, 900, 100},
    {0x1C, 2, 0x3F, 0, 125},   {0x1E, 2, 0x3F, 0, 125}, {0x1F, 2, 0x3F, 0, 125},
};
static_assert(std::size(kFields) == static_cast<size_t>(MemoryModulePmics::Output::CurrentCapability2) + 1);

}  // namespace

void MemoryModulePmics::Attach(Board& board) {
    for (unsigned n = 0; n < kSlots; ++n) {
        if ((board.Profile().pmicSlots >> n & 1) == 0) continue;
        pmics_[n] = std::make_unique<SmbusRegisterFile>(static_cast<uint8_t>(kFirstAddress + n),
                                                        SmbusRegisterFile::Layout::Bytes, kPmicPowerOn);
        bus_.AttachDevice(pmics_[n].get());
    }
}

bool MemoryModulePmics::Value(uint8_t address, Output output, int32_t& value) const {
    if (address < kFirstAddress || address >= kFirstAddress + kSlots) return false;
    const auto& pmic = pmics_[address - kFirstAddress];
    if (!pmic) return false;
    const Field& f = kFields[static_cast<size_t>(output)];
    value = f.base + f.step * ((pmic->Peek(f.reg) >> f.shift) & f.mask);
    return true;
}

}  // namespace sim
