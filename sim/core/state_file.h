// The board's state file: the persistent state of the devices that keep any
// (flash, variables, CMOS) and the live state of those a running machine keeps
// (their registers, the board's clock), one named section each, closed by a
// checksum.
//
//   "VELDSIM4"                      8 bytes
//   section count                   u32
//   per section: name length, name, data length, data   (u32 lengths, little-endian)
//   checksum, 16 bytes: XXH3-128 of the magic, the count and per section its name length, name,
//   data length and the XXH3-128 of its data (each checksum low half first, each half
//   little-endian); a section's own checksum lets a board compare what it holds with what it
//   loaded without hashing the flash twice.
//
// A file loads only whole: every persistent section present exactly once, each
// live section at most once, nothing else, nothing after the checksum, and the
// checksum right.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

inline constexpr char kStateMagic[8] = {'V', 'E', 'L', 'D', 'S', 'I', 'M', '4'};
// Earlier formats, refused by name: without a section count or checksum, with a CRC-32, and with
// the persistent sections only.
inline constexpr char kStateMagicV1[8] = {'V', 'E', 'L', 'D', 'S', 'I', 'M', '1'};
inline constexpr char kStateMagicV2[8] = {'V', 'E', 'L', 'D', 'S', 'I', 'M', '2'};
inline constexpr char kStateMagicV3[8] = {'V', 'E', 'L', 'D', 'S', 'I', 'M', '3'};

struct StateSection {
    std::string_view name;
    std::span<const uint8_t> data;
};

using StateChecksum = std::array<uint8_t, 16>;
// The checksum of the bytes of the pieces one after the other.
StateChecksum ChecksumOf(std::span<const std::span<const uint8_t>> pieces);
// The file's checksum of sections whose data have these checksums (ChecksumOf each).
StateChecksum FramedChecksum(std::span<const StateSection> sections, std::span<const StateChecksum> dataChecksums);

// A state file as pieces to be written in order: the framing (magic, counts, names, lengths and the
// checksum) is held here, the sections' data stays where it is. Valid while that data is.
struct StatePieces {
    std::vector<uint8_t> framing;
    std::vector<std::span<const uint8_t>> pieces;
    StateChecksum checksum{};
    std::vector<StateChecksum> dataChecksums;  // each section's, in order
    // What the board holds but its clock, where the caller asks for it (Board::StateImagePieces).
    StateChecksum content{};
};
StatePieces EncodeStatePieces(std::span<const StateSection> sections);
// The same bytes in one buffer.
std::vector<uint8_t> EncodeState(std::span<const StateSection> sections);

struct DecodedState {
    std::vector<StateSection> sections;  // point into the decoded bytes, in file order
    std::vector<StateChecksum> dataChecksums;  // each section's data, in file order
    StateChecksum checksum{};            // the file's, once found right
    std::string error;                   // why the bytes are refused; empty when they load
};
// Checks the bytes against the sections a board keeps: `expected` must all be there, `optional`
// may be (names unique across both).
DecodedState DecodeState(std::span<const uint8_t> file, std::span<const std::string_view> expected,
                         std::span<const std::string_view> optional = {});

// Plain file access for the control API: the whole file in, or written under a fresh name beside
// the target, flushed to the disk and renamed over it. The tools do their own, with locking.
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteStateFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace sim
