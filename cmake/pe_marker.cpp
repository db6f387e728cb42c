// pe_marker FILE OFFSET TEXT: writes TEXT into the DOS stub of the PE file
// FILE at byte OFFSET and makes the optional header's checksum valid again.
// The text must lie between the 64-byte DOS header and the PE header.
// Built with the host's compiler and run after the link.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr size_t kDosHeaderSize = 0x40;
constexpr size_t kPeOffsetField = 0x3C;
constexpr size_t kCoffHeaderSize = 20;
constexpr size_t kOptionalHeaderSizeField = 16;  // within the COFF header
constexpr size_t kChecksumField = 64;            // within the optional header, PE32 and PE32+ alike
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;

uint32_t Get(const std::vector<uint8_t>& f, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t{f[at + i]} << (8 * i);
    return v;
}

// The PE image checksum of a file whose checksum field is 0: the sum of its
// little-endian 16-bit words (an odd last byte as a word of its own) with the
// carries folded back in, plus the file's size.
uint32_t PeChecksum(const std::vector<uint8_t>& f) {
    uint64_t sum = 0;
    for (size_t i = 0; i < f.size(); i += 2) {
        uint32_t word = f[i];
        if (i + 1 < f.size()) word |= uint32_t{f[i + 1]} << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + f.size());
}

int Fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "pe_marker: %s: %s\n", file.c_str(), why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pe_marker FILE OFFSET TEXT\n");
        return 2;
    }
    const std::string path = argv[1];
    char* end = nullptr;
    errno = 0;
    const unsigned long offset = std::strtoul(argv[2], &end, 0);
    if (errno != 0 || end == argv[2] || *end != '\0') return Fail(path, "bad offset");
    const std::string text = argv[3];
    if (text.empty()) return Fail(path, "empty marker");

    std::vector<uint8_t> f;
    {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr) return Fail(path, std::strerror(errno));
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) f.insert(f.end(), buffer, buffer + n);
        const bool bad = std::ferror(in) != 0;
        std::fclose(in);
        if (bad) return Fail(path, "read error");
    }

    if (f.size() < kDosHeaderSize || f[0] != 'M' || f[1] != 'Z') return Fail(path, "not an MZ file");
    const size_t pe = Get(f, kPeOffsetField, 4);
    if (pe > f.size() || f.size() - pe < 4 + kCoffHeaderSize || std::memcmp(&f[pe], "PE\0\0", 4) != 0)
        return Fail(path, "no PE header");
    if (offset < kDosHeaderSize || offset > pe || pe - offset < text.size())
        return Fail(path, "the marker does not fit between the DOS header and the PE header");
    const size_t optional = pe + 4 + kCoffHeaderSize;
    const size_t optionalSize = Get(f, pe + 4 + kOptionalHeaderSizeField, 2);
    if (optionalSize < kChecksumField + 4 || f.size() - optional < optionalSize)
        return Fail(path, "truncated optional header");
    const uint32_t magic = Get(f, optional, 2);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) return Fail(path, "unknown optional header");

    std::memcpy(&f[offset], text.data(), text.size());
    const size_t checksumAt = optional + kChecksumField;
    std::memset(&f[checksumAt], 0, 4);
    const uint32_t checksum = PeChecksum(f);
    for (int i = 0; i < 4; ++i) f[checksumAt + i] = static_cast<uint8_t>(checksum >> (8 * i));

    // Written beside the file and renamed over it: an interrupted run leaves the old file whole.
    const std::string temp = path + ".marker";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) return Fail(temp, std::strerror(errno));
    const bool written = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(temp.c_str());
        return Fail(temp, "write error");
    }
    struct stat mode;
    if (stat(path.c_str(), &mode) == 0) chmod(temp.c_str(), mode.st_mode & 07777);
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return Fail(path, std::strerror(errno));
    }
    return 0;
}
