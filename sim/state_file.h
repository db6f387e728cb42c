// The board's state file: the persistent state of the devices that keep any
// (flash, variables, CMOS), one named section each, closed by a checksum.
//
//   "VELDSIM2"                      8 bytes
//   section count                   u32
//   per section: name length, name, data length, data   (u32 lengths, little-endian)
//   CRC-32 of every byte before it  u32
//
// A file loads only whole: every section the board keeps present exactly once,
// nothing else, nothing after the checksum, and the checksum right.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr char kStateMagic[8] = {'V', 'E', 'L', 'D', 'S', 'I', 'M', '2'};
// The earlier format, without a section count or checksum: refused by name.
inline constexpr char kStateMagicV1[8] = {'V', 'E', 'L', 'D', 'S', 'I', 'M', '1'};

struct StateSection {
    std::string_view name;
    std::span<const uint8_t> data;
};

// CRC-32 (the reflected polynomial 0xEDB88320), eight bytes per step.
uint32_t StateChecksum(std::span<const uint8_t> bytes);

std::vector<uint8_t> EncodeState(std::span<const StateSection> sections);

struct DecodedState {
    std::vector<StateSection> sections;  // point into the decoded bytes, in file order
    std::string error;                   // why the bytes are refused; empty when they load
};
// Checks the bytes against the sections a board keeps (`expected`, names unique).
DecodedState DecodeState(std::span<const uint8_t> file, std::span<const std::string_view> expected);

// Plain file access for the control API: the whole file in, or written under a fresh name beside
// the target, flushed to the disk and renamed over it. The tools do their own, with locking.
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteStateFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace sim
