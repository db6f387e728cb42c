#include "host/romflash/capsule_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace romflash {

std::optional<std::string> CapsuleSizeProblem(std::span<const uint8_t> file) {
    if (file.size() < kCapsuleFieldsSize)
        return "the file holds " + std::to_string(file.size()) + " bytes, too few for a capsule header (" +
               std::to_string(kCapsuleFieldsSize) + " bytes)";
    uint32_t imageSize;
    std::memcpy(&imageSize, file.data() + kCapsuleImageSizeOffset, 4);
    if (file.size() < imageSize)
        return "the file holds " + std::to_string(file.size()) + " bytes, fewer than the " +
               std::to_string(imageSize) + " bytes its capsule header gives as the capsule image size";
    return std::nullopt;
}

FileResult ReadWholeFile(const std::string& path) {
    FileResult r;
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        r.error = "cannot open " + path;
        return r;
    }
    r.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (f.bad()) r.error = "cannot read " + path;
    return r;
}

FileResult ReadCapsuleFile(const std::string& path) {
    FileResult r = ReadWholeFile(path);
    if (!r.error.empty()) return r;
    if (auto problem = CapsuleSizeProblem(r.bytes)) {
        r.error = path + " is not a whole capsule: " + *problem;
        r.bytes.clear();
    }
    return r;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (f) f.flush();
        if (!f) {
            error = "cannot write " + temp;
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename " + temp + " to " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace romflash
