/*
 * Models GPIO pads whose configuration words live in simulated physical memory, while the levels
 * driven from outside are kept in external_. A pad's line level is derived from both, and
 * RefreshPad writes it back into the word as the receive state. Accesses through the register
 * window reach this by way of Refresh; the address-based calls first turn an address into a pad
 * with Locate and return false if it names none.
 */
#include "sim/chipset/pch_gpio_pads.h"

#include <algorithm>

#include "sim/chipset/memory_map.h"
#include "sim/core/state_fields.h"

namespace sim {
namespace {

constexpr uint32_t kTxState = 1u << 0;
constexpr uint32_t kRxState = 1u << 1;
constexpr uint32_t kTxDisable = 1u << 8;
constexpr uint32_t kRxDisable = 1u << 9;
constexpr uint32_t kPowerOnConfig = kTxDisable;  // a GPIO input, nothing driven
constexpr uint64_t kPortSize = 0x10000;

}  // namespace

// The chipset's private region must already be in the memory map, since the power-on words are
// written into it here. The window is registered last, once every pad holds a valid word.
void PchGpioPads::Attach(Board& board) {
    memory_ = &board.Memory();
    for (uint8_t c = 0; c < kCommunities; ++c)
        for (unsigned i = 0; i < kPadsPerCommunity; ++i) {
            const Pad pad{c, i};
            memory_->Write(Address(pad), &kPowerOnConfig, 4);
            RefreshPad(pad);
        }
    const uint64_t first = kChipsetPrivateBase + kFirstCommunity * kPortSize;
    memory_->AddRegisterWindow(first, kCommunities * kPortSize,
                               [this](uint64_t phys, uint64_t length) { Refresh(phys, length); });
}

uint64_t PchGpioPads::Address(const Pad& pad) {
    return kChipsetPrivateBase + static_cast<uint64_t>(kFirstCommunity + pad.community) * kPortSize + kPadConfigStart +
           pad.index * kPadStride;
}

// The inverse of Address: only the first byte of a pad's configuration is accepted, and pad is
// left alone on failure. Testing offset itself against the stride relies on kPadConfigStart being
// a multiple of kPadStride.
bool PchGpioPads::Locate(uint64_t address, Pad& pad) {
    if (address < kChipsetPrivateBase) return false;
    const uint64_t port = (address - kChipsetPrivateBase) / kPortSize;
    const uint64_t offset = (address - kChipsetPrivateBase) % kPortSize;
    if (port < kFirstCommunity || port >= kFirstCommunity + kCommunities) return false;
    if (offset < kPadConfigStart || offset >= kPadConfigEnd || offset % kPadStride != 0) return false;
    pad = Pad{static_cast<uint8_t>(port - kFirstCommunity), static_cast<unsigned>((offset - kPadConfigStart) / kPadStride)};
    return true;
}

// An enabled output drives the line itself; otherwise it carries what the board drives.
bool PchGpioPads::Level(const Pad& pad, uint32_t word) const {
    return Drives(word) ? (word & kTxState) != 0 : external_[pad.community][pad.index];
}

// The receive state follows the line while the input is enabled and reads 0 while it is disabled.
void PchGpioPads::RefreshPad(const Pad& pad) {
    uint32_t word = 0;
    memory_->Read(Address(pad), &word, 4);
    // For example, the power-on word 0x100 becomes 0x102 when the board drives the line high,
    // while 0x300, with the input disabled too, stays 0x300.
    const bool seen = (word & kRxDisable) == 0 && Level(pad, word);
    word = seen ? word | kRxState : word & ~kRxState;
    memory_->Write(Address(pad), &word, 4);
}

void PchGpioPads::Refresh(uint64_t phys, uint64_t length) {
    for (uint8_t c = 0; c < kCommunities; ++c) {
        const uint64_t first = Address(Pad{c, 0});
        const uint64_t end = first + kPadsPerCommunity * kPadStride;
        if (phys >= end || phys + length <= first) continue;
        // The start rounds down and the end rounds up, so a pad touched only in part is still
        // refreshed. One byte at first + 1 gives from 0 and to 1, which is pad 0 alone.
        const uint64_t from = (std::max(phys, first) - first) / kPadStride;
        const uint64_t to = (std::min(phys + length, end) - first + kPadStride - 1) / kPadStride;
        for (uint64_t i = from; i < to; ++i) RefreshPad(Pad{c, static_cast<unsigned>(i)});
    }
}

bool PchGpioPads::Config(uint64_t address, uint32_t& word) {
    Pad pad;
    if (!Locate(address, pad)) return false;
    RefreshPad(pad);
    return memory_->Read(address, &word, 4);
}

// The refresh after the write overrides the caller's receive bit: storing 0x302 reads back as
// 0x300, because the input is disabled.
bool PchGpioPads::SetConfig(uint64_t address, uint32_t word) {
    Pad pad;
    if (!Locate(address, pad)) return false;
    memory_->Write(address, &word, 4);
    RefreshPad(pad);
    return true;
}

bool PchGpioPads::Drive(uint64_t address, bool high) {
    Pad pad;
    if (!Locate(address, pad)) return false;
    // Remembered even while the pad drives its own line; the level then shows once the output is
    // disabled.
    external_[pad.community][pad.index] = high;
    RefreshPad(pad);
    return true;
}

// Gives the level on the wire whether or not the input is enabled, so it can be high while the
// receive bit in the word reads 0.
bool PchGpioPads::LineLevel(uint64_t address, bool& high) {
    Pad pad;
    uint32_t word = 0;
    if (!Locate(address, pad) || !memory_->Read(address, &word, 4)) return false;
    high = Level(pad, word);
    return true;
}

// One routine serves both saving and loading, so the order of the fields, word then outside level
// for each pad, is the stored layout. When loading, the word goes back to memory as it was saved.
void PchGpioPads::LiveState(StateFields& fields) {
    for (uint8_t c = 0; c < kCommunities; ++c)
        for (unsigned i = 0; i < kPadsPerCommunity; ++i) {
            const Pad pad{c, i};
            uint32_t word = 0;
            memory_->Read(Address(pad), &word, 4);
            fields.Field(word);
            fields.Field(external_[c][i]);
            if (fields.Loading()) memory_->Write(Address(pad), &word, 4);
        }
}

}  // namespace sim
