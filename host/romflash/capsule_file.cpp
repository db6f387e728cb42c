/*
 * Reads a capsule file and refuses one that is shorter than its own header claims. A file that
 * fails the size check comes back with its bytes cleared and the reason in error.
 */
#include "host/romflash/capsule_file.h"

#include <cstring>

#include "host/common/files.h"

namespace romflash {

std::optional<std::string> CapsuleSizeProblem(std::span<const uint8_t> file) {
    if (file.size() < kCapsuleFieldsSize)
        return "the file holds " + std::to_string(file.size()) + " bytes, too few for a capsule header (" +
               std::to_string(kCapsuleFieldsSize) + " bytes)";
    uint32_t imageSize;
    std::memcpy(&imageSize, file.data() + kCapsuleImageSizeOffset, 4);
    // Only a shortfall is refused: with 100 in the header, a file of 99 bytes fails, while 100 or
    // 120 bytes pass.
    if (file.size() < imageSize)
        return "the file holds " + std::to_string(file.size()) + " bytes, fewer than the " +
               std::to_string(imageSize) + " bytes its capsule header gives as the capsule image size";
    return std::nullopt;
}

FileResult ReadCapsuleFile(const std::string& path) {
    host::FileBytes file = host::ReadRegularFile(path, kMaxCapsuleFileSize);
    FileResult r{std::move(file.bytes), std::move(file.error)};
    if (!r.error.empty()) return r;
    if (auto problem = CapsuleSizeProblem(r.bytes)) {
        r.error = path + " is not a whole capsule: " + *problem;
        r.bytes.clear();
    }
    return r;
}

}  // namespace romflash
