// The chipset's general-purpose pads. Their configuration registers live
// in the chipset's private register space, which the processor sees as
// physical memory at 0xE0000000: 64 KiB per port id, 16 bytes of
// configuration per pad, of which these operations use the low 16 bits of
// the first word. Plug-in only (traces).
#pragma once
#include <array>
#include <cstdint>

namespace hw {

// A pad number: bits 23..16 index PchGpioGroupTable, bits 7..0 the pad in
// its group; the other bits are not looked at. A pad whose group lies
// outside the table is refused before any access.
using PchGpioPad = uint32_t;

// One row per pad group, 29 bytes packed: the group's port id, then fourteen
// words describing the group's registers. Only the word at
// kPchGpioPadConfigWord, the offset of the group's first pad configuration
// register within its port, is used here; this table records no other.
#pragma pack(push, 1)
struct PchGpioGroup {
    uint8_t portId;
    uint16_t words[14];
};
#pragma pack(pop)
static_assert(sizeof(PchGpioGroup) == 29);
inline constexpr unsigned kPchGpioPadConfigWord = 12;

constexpr PchGpioGroup PchGpioGroupRow(uint8_t portId, uint16_t padConfigBase) {
    PchGpioGroup row{portId, {}};
    row.words[kPchGpioPadConfigWord] = padConfigBase;
    return row;
}

inline constexpr std::array<PchGpioGroup, 20> PchGpioGroupTable = {{
    PchGpioGroupRow(0x6E, 0x0700), PchGpioGroupRow(0x6E, 0x0890), PchGpioGroupRow(0x6E, 0x0A00),
    PchGpioGroupRow(0x6E, 0x0AC0), PchGpioGroupRow(0x6E, 0x0C70), PchGpioGroupRow(0x6D, 0x0700),
    PchGpioGroupRow(0x6D, 0x0880), PchGpioGroupRow(0x6D, 0x0900), PchGpioGroupRow(0x6C, 0x0700),
    PchGpioGroupRow(0x6B, 0x0700), PchGpioGroupRow(0x6B, 0x0790), PchGpioGroupRow(0x6B, 0x0890),
    PchGpioGroupRow(0x6B, 0x0A10), PchGpioGroupRow(0x6A, 0x0700), PchGpioGroupRow(0x6A, 0x0780),
    PchGpioGroupRow(0x6A, 0x08F0), PchGpioGroupRow(0x6A, 0x09E0), PchGpioGroupRow(0x69, 0x0700),
    PchGpioGroupRow(0x69, 0x0890), PchGpioGroupRow(0x69, 0x0920),
}};

// Pad modes, from bits 9..8 and 0 of the configuration word.
inline constexpr uint8_t kPchPadModeBothEnabled = 0x00;
inline constexpr uint8_t kPchPadModeInput = 0x01;         // output disabled
inline constexpr uint8_t kPchPadModeBothDisabled = 0x03;
inline constexpr uint8_t kPchPadModeOutputLow = 0x10;     // input disabled
inline constexpr uint8_t kPchPadModeOutputHigh = 0x11;

// Physical address of the pad's configuration word (traced); 0 for a pad
// outside the table (not traced).
uint32_t PchGpioPadToMmioAddress(PchGpioPad pad);
// The pad's input level; false when it cannot be read.
bool PchGpioGetInputLevel(PchGpioPad pad);
// The same read telling whether there was a level: false (with *high false) for a pad outside the
// table or a configuration byte that cannot be read.
bool PchGpioReadInputLevel(PchGpioPad pad, bool* high);
// Output disabled, input enabled.
void PchGpioSetInput(PchGpioPad pad);
// Output enabled, input disabled, then the level (nonzero: high). A byte
// that cannot be read is not written back.
void PchGpioSetOutput(PchGpioPad pad, uint8_t level);
// One of the mode codes above; a word that cannot be read counts as 0.
uint8_t PchGpioGetPadMode(PchGpioPad pad);

}  // namespace hw
