// Capsule files as the updater hands them to the update module. The module takes the capsule header's image size as the
// size of the caller's buffer, so a file shorter than that never reaches it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace romflash {

// The header fields the module reads before anything else: GUID, header size, capsule flags,
// capsule image size (offset 24) and ROM image offset (offset 28).
inline constexpr size_t kCapsuleFieldsSize = 30;
inline constexpr size_t kCapsuleImageSizeOffset = 24;

// Why these file contents must not go to the module, or nothing when they may.
std::optional<std::string> CapsuleSizeProblem(std::span<const uint8_t> file);

// A capsule of this board is 32 MiB and a header; a file of more than this is none.
inline constexpr uint64_t kMaxCapsuleFileSize = 64ull << 20;

struct FileResult {
    std::vector<uint8_t> bytes;
    std::string error;  // empty on success
};
// Reads the file as a regular file of at most kMaxCapsuleFileSize bytes and applies
// CapsuleSizeProblem.
FileResult ReadCapsuleFile(const std::string& path);

}  // namespace romflash
