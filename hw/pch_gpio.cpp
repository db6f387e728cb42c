#include "hw/pch_gpio.h"

#include "hw/hw_status.h"
#include "hw/mmio.h"
#include "platform/trace.h"

namespace hw {
namespace {

constexpr uint32_t kPrivateRegisterSpace = 0xE0000000;
constexpr uint32_t kPadConfigStride = 16;

// Configuration word bits.
constexpr uint8_t kTxState = 0x01;           // bit 0: the level driven
constexpr uint8_t kRxState = 0x02;           // bit 1: the level seen (read only)
constexpr uint8_t kTxDisableHigh = 0x01;     // bit 8, in the word's second byte
constexpr uint8_t kRxDisableHigh = 0x02;     // bit 9

// Tests the highest pad index, 255, for each group: the largest base, 0x0C70, plus 0xFF0 gives
// 0x1C60.
constexpr bool PadRegistersFitTheirPort() {
    for (const PchGpioGroup& g : PchGpioGroupTable)
        if (g.words[kPchGpioPadConfigWord] + 0xFFu * kPadConfigStride > 0xFFFF) return false;
    return true;
}
static_assert(PadRegistersFitTheirPort(), "a pad configuration register would leave its port's 64 KiB");

// With 20 rows, groups 0x00 to 0x13 pass and 0x14 is refused.
bool InTable(PchGpioPad pad) { return (pad >> 16 & 0xFF) < PchGpioGroupTable.size(); }

// The ok flag tells a failed read from a register that really holds 0.
uint8_t ReadByte(PchGpioPad pad, uint32_t offset, bool& ok) {
    uint8_t value = 0;
    ok = MmioRead8(PchGpioPadToMmioAddress(pad) + offset, &value) == HW_STATUS_SUCCESS;
    return ok ? value : 0;
}

// Read-modify-write of one byte of the configuration word; a failed read
// writes nothing.
template <class Change>
void UpdateByte(PchGpioPad pad, uint32_t offset, Change change) {
    bool ok = false;
    const uint8_t value = ReadByte(pad, offset, ok);
    // Writing a single byte means a direction change cannot disturb the driven level in byte 0.
    if (ok) MmioWrite8(PchGpioPadToMmioAddress(pad) + offset, change(value));
}

}  // namespace

uint32_t PchGpioPadToMmioAddress(PchGpioPad pad) {
    if (!InTable(pad)) return 0;
    const PchGpioGroup& group = PchGpioGroupTable[pad >> 16 & 0xFF];
    const uint32_t index = pad & 0xFF;
    // Pad 0x00010003 is pad 3 of group 1: 0x0890 + 3 * 16 = 0x08C0 in port 0x6E, so the address is
    // 0xE06E08C0.
    const uint32_t offset = (group.words[kPchGpioPadConfigWord] + index * kPadConfigStride) & 0xFFFF;
    Trace("PchGpioPadToMmioAddress, GpioPad = 0x%x, Pid = 0x%x, Offset = 0x%x.\n", pad, group.portId, offset);
    return kPrivateRegisterSpace | uint32_t{group.portId} << 16 | offset;
}

bool PchGpioGetInputLevel(PchGpioPad pad) {
    bool high = false;
    PchGpioReadInputLevel(pad, &high);
    return high;
}

bool PchGpioReadInputLevel(PchGpioPad pad, bool* high) {
    *high = false;
    if (!InTable(pad)) return false;
    bool ok = false;
    *high = (ReadByte(pad, 0, ok) & kRxState) != 0;
    return ok;
}

void PchGpioSetInput(PchGpioPad pad) {
    if (!InTable(pad)) return;
    UpdateByte(pad, 1, [](uint8_t v) { return static_cast<uint8_t>((v | kTxDisableHigh) & ~kRxDisableHigh); });
}

void PchGpioSetOutput(PchGpioPad pad, uint8_t level) {
    if (!InTable(pad)) return;
    // Direction and level sit in different bytes and need two updates; the second is attempted
    // even if the first could not read its byte.
    UpdateByte(pad, 1, [](uint8_t v) { return static_cast<uint8_t>((v & ~kTxDisableHigh) | kRxDisableHigh); });
    UpdateByte(pad, 0, [level](uint8_t v) {
        return static_cast<uint8_t>(level != 0 ? v | kTxState : v & ~kTxState);
    });
}

uint8_t PchGpioGetPadMode(PchGpioPad pad) {
    if (!InTable(pad)) return kPchPadModeBothEnabled;
    uint16_t w = 0;
    if (MmioRead16(PchGpioPadToMmioAddress(pad), &w) != HW_STATUS_SUCCESS) w = 0;
    // The level bit is compared only when the output alone is enabled, so 0x0103 is input and
    // 0x0201 is output high.
    if ((w & 0x300) == 0x100) return kPchPadModeInput;
    if ((w & 0x301) == 0x200) return kPchPadModeOutputLow;
    if ((w & 0x301) == 0x201) return kPchPadModeOutputHigh;
    if ((w & 0x300) == 0x300) return kPchPadModeBothDisabled;
    return kPchPadModeBothEnabled;
}

}  // namespace hw
