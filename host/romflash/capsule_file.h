// Capsule files as the updater hands them to the update module, and the
// files it writes. The module takes the capsule header's image size as the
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

struct FileResult {
    std::vector<uint8_t> bytes;
    std::string error;  // empty on success
};
FileResult ReadWholeFile(const std::string& path);
// Reads the file and applies CapsuleSizeProblem.
FileResult ReadCapsuleFile(const std::string& path);

// Writes beside the target and renames over it, so a reader never sees half a file.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace romflash
