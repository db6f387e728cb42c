#include "sim/firmware/boot_settings.h"

#include <array>

#include "sim/chipset/pch_primary_rail.h"
#include "sim/core/board.h"
#include "sim/core/machine.h"

namespace sim {
namespace {

constexpr const char* kOcmrName = "VARSTORE_OCMR_SETTINGS_NAME";
constexpr const char* kOcmrGuid = "A3A3B874-7636-4182-BA1E-F52C584494E3";

// The turbo ratio limits of a core type: the mark a committed setting leaves (2), then one
// absolute ratio byte per core group (0: the processor's own).
struct RatioSettings {
    uint32_t markOffset;
    uint32_t firstRatioOffset;
    uint32_t msr;
};
constexpr std::array<RatioSettings, 2> kRatioSettings = {{
    {0x37, 0x38, 0x1AD},  // performance cores
    {0x49, 0x4A, 0x650},  // efficient cores
}};
constexpr uint8_t kCommitted = 2;

// Regulator outputs the BIOS sets in steps of 10 mV from its default index: the stored word holds
// the index + 1 (0: never stored, "Auto"); the register holds the steps, bit 7 set below the default.
struct RailSetting {
    uint32_t offset;
    uint8_t address;
    uint8_t reg;
    int32_t defaultIndex;
};
constexpr std::array<RailSetting, 5> kRailSettings = {{
    {0x1A5, 0x10, 3, 11},  // memory controller
    {0x19B, 0x15, 1, 30},  // processor 1.8 V small rail
    {0x19D, 0x10, 2, 25},  // PLL termination
    {0x21C, 0x15, 2, 12},  // chipset core
    {0x21A, 0x15, 3, 25},  // chipset 1.05 V primary
}};

// The chipset's 1.8 V primary rail: stored index + 1; bit 0 of the index drives pad A high, bit 1 pad B.
constexpr uint32_t kPrimaryRailOffset = 0x21E;
constexpr uint32_t kPadInput = 0x100;           // transmit disabled, receive enabled
constexpr uint32_t kPadOutputHigh = 0x200 | 1;  // transmit enabled driving high, receive disabled

class StoredSettings {
public:
    explicit StoredSettings(Board& board) : board_(board), name_(Utf16(kOcmrName)), guid_(ParseGuid(kOcmrGuid)) {}
    uint32_t Field(uint32_t offset, uint32_t size) const {
        return board_.Devices().variables.ReadField(name_, guid_, offset, size).value_or(0);
    }

private:
    Board& board_;
    std::u16string name_;
    EfiGuid guid_;
};

void ApplyTurboRatios(Board& board, const StoredSettings& stored) {
    for (const RatioSettings& s : kRatioSettings) {
        if (stored.Field(s.markOffset, 1) != kCommitted) continue;
        uint64_t limits = board.Msrs().Read(s.msr);
        for (uint32_t group = 0; group < 8; ++group) {
            const uint64_t ratio = stored.Field(s.firstRatioOffset + group, 1);
            if (ratio == 0) continue;
            limits = (limits & ~(0xFFull << (8 * group))) | ratio << (8 * group);
        }
        board.Msrs().Write(s.msr, limits);
    }
}

void ApplyRegulatorRails(Board& board, const StoredSettings& stored) {
    for (const RailSetting& s : kRailSettings) {
        const uint32_t word = stored.Field(s.offset, 2);
        SmbusDevice* regulator = board.Devices().smbus.FindDevice(s.address);
        if (word == 0 || regulator == nullptr) continue;
        const int32_t index = static_cast<int32_t>(word) - 1;
        const int32_t steps = index - s.defaultIndex;
        if (steps > 0x7F || steps < -0x7F) continue;  // no register value says it
        regulator->Poke(s.reg, static_cast<uint16_t>(steps >= 0 ? steps : (-steps | 0x80)));
    }
}

void ApplyPrimaryRail(Board& board, const StoredSettings& stored) {
    const uint32_t word = stored.Field(kPrimaryRailOffset, 2);
    if (word == 0) return;
    const uint32_t index = word - 1;
    const uint64_t pads[2] = {kPrimaryRailPadA, kPrimaryRailPadB};
    for (unsigned bit = 0; bit < 2; ++bit)
        board.Devices().pchGpio.SetConfig(pads[bit], (index >> bit & 1) ? kPadOutputHigh : kPadInput);
}

}  // namespace

void ApplyBootSettings(Board& board) {
    const StoredSettings stored(board);
    ApplyTurboRatios(board, stored);
    ApplyRegulatorRails(board, stored);
    ApplyPrimaryRail(board, stored);
}

}  // namespace sim
