/*
 * Turns a board's named sections into one checksummed byte image and back, and moves such images
 * to and from disk. Encoding lays out the framing and refers to the section data where it lies;
 * decoding walks the lengths, recomputes the checksum and then compares the names with those the
 * board keeps. Both directions share FramedChecksum, so a change to the layout has to be made in
 * the encoder, the decoder and that function together. Decoded sections are views into the
 * caller's bytes, which must outlive them.
 */
#include "sim/core/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace sim {
namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the pointer's alignment
// matters: 02 01 00 00 gives 258. The caller must have checked that four bytes are there.
uint32_t GetU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutU64(uint8_t* out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Names quoted in messages can come straight from a damaged file, so each byte outside printable
// ASCII becomes '?'. Bytes from 0x80 up fail one of the two comparisons whether char is signed or
// not.
std::string Quoted(std::string_view name) {
    std::string s = "\"";
    for (char c : name) s += (c >= 0x20 && c < 0x7F) ? c : '?';
    return s + "\"";
}

std::string Hex(const StateChecksum& c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : c) {
        s += kDigits[b >> 4];
        s += kDigits[b & 0xF];
    }
    return s;
}

}  // namespace

// The pieces are hashed as one stream, so where they are split makes no difference: "ab" then "c"
// gives the same result as "abc".
StateChecksum ChecksumOf(std::span<const std::span<const uint8_t>> pieces) {
    XXH3_state_t state;
    XXH3_128bits_reset(&state);
    for (const auto& p : pieces) XXH3_128bits_update(&state, p.data(), p.size());
    const XXH128_hash_t h = XXH3_128bits_digest(&state);
    StateChecksum c;
    PutU64(c.data(), h.low64);
    PutU64(c.data() + 8, h.high64);
    return c;
}

// Needs one data checksum per section, in the same order. The data enters only through that
// checksum, so a caller that already has it need not hash the data again.
StateChecksum FramedChecksum(std::span<const StateSection> sections, std::span<const StateChecksum> dataChecksums) {
    XXH3_state_t state;
    XXH3_128bits_reset(&state);
    const auto putU32 = [&state](uint32_t v) {
        const uint8_t le[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                               static_cast<uint8_t>(v >> 24)};
        XXH3_128bits_update(&state, le, 4);
    };
    XXH3_128bits_update(&state, kStateMagic, sizeof kStateMagic);
    putU32(static_cast<uint32_t>(sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) {
        putU32(static_cast<uint32_t>(sections[i].name.size()));
        XXH3_128bits_update(&state, sections[i].name.data(), sections[i].name.size());
        putU32(static_cast<uint32_t>(sections[i].data.size()));
        XXH3_128bits_update(&state, dataChecksums[i].data(), dataChecksums[i].size());
    }
    const XXH128_hash_t h = XXH3_128bits_digest(&state);
    StateChecksum c;
    PutU64(c.data(), h.low64);
    PutU64(c.data() + 8, h.high64);
    return c;
}

StatePieces EncodeStatePieces(std::span<const StateSection> sections) {
    StatePieces out;
    // The framing is laid out whole before any piece points into it, so that it never moves.
    size_t size = sizeof kStateMagic + 4 + sizeof(StateChecksum);
    // The 8 bytes are the two u32 lengths. One section with a four-letter name makes 8 + 4 + 16 +
    // 8 + 4 = 40 bytes of framing, whatever the size of its data.
    for (const auto& s : sections) size += 8 + s.name.size();
    out.framing.resize(size);
    uint8_t* const begin = out.framing.data();
    uint8_t* p = begin;
    const auto put = [&p](const void* bytes, size_t n) {
        // An empty name may come with a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n != 0) std::memcpy(p, bytes, n);
        p += n;
    };
    const auto putU32 = [&put](uint32_t v) {
        const uint8_t le[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                               static_cast<uint8_t>(v >> 24)};
        put(le, 4);
    };
    put(kStateMagic, sizeof kStateMagic);
    putU32(static_cast<uint32_t>(sections.size()));
    // Marks the start of the framing not yet handed out as a piece. The first piece therefore
    // holds the magic and the count as well as the first section's name and lengths.
    const uint8_t* from = begin;
    for (const auto& s : sections) {
        putU32(static_cast<uint32_t>(s.name.size()));
        put(s.name.data(), s.name.size());
        putU32(static_cast<uint32_t>(s.data.size()));
        out.pieces.emplace_back(from, p);
        if (!s.data.empty()) out.pieces.push_back(s.data);
        from = p;
    }
    // Only happens without sections: the loop leaves nothing pending, but with no section the
    // magic and the count still have to go out.
    if (from != p) out.pieces.emplace_back(from, p);
    for (const auto& s : sections) {
        const std::span<const uint8_t> data[] = {s.data};
        out.dataChecksums.push_back(ChecksumOf(data));
    }
    out.checksum = FramedChecksum(sections, out.dataChecksums);
    // Fills the last 16 bytes reserved above, which brings p to the end of the framing.
    put(out.checksum.data(), out.checksum.size());
    out.pieces.emplace_back(p - sizeof(StateChecksum), p);
    // Moving the result keeps the framing's buffer and so the pieces valid; the pieces of a copy
    // would still point into the original's framing.
    return out;
}

std::vector<uint8_t> EncodeState(std::span<const StateSection> sections) {
    const StatePieces encoded = EncodeStatePieces(sections);
    size_t total = 0;
    for (const auto& p : encoded.pieces) total += p.size();
    std::vector<uint8_t> out;
    out.reserve(total);
    for (const auto& p : encoded.pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

DecodedState DecodeState(std::span<const uint8_t> file, std::span<const std::string_view> expected,
                         std::span<const std::string_view> optional) {
    DecodedState d;
    // Drops whatever was decoded so far, so a refused file never hands back some of its sections.
    const auto refuse = [&d](std::string why) {
        d.sections.clear();
        d.dataChecksums.clear();
        d.error = std::move(why);
        return d;
    };
    if (file.empty()) return refuse("the file is empty");
    if (file.size() >= sizeof kStateMagicV1 && std::memcmp(file.data(), kStateMagicV1, sizeof kStateMagicV1) == 0)
        return refuse("the file is in the earlier state format (VELDSIM1, without a checksum), which this build "
                      "does not load");
    if (file.size() >= sizeof kStateMagicV2 && std::memcmp(file.data(), kStateMagicV2, sizeof kStateMagicV2) == 0)
        return refuse("the file is in the earlier state format (VELDSIM2, with a CRC-32 checksum), which this build "
                      "does not load");
    if (file.size() >= sizeof kStateMagicV3 && std::memcmp(file.data(), kStateMagicV3, sizeof kStateMagicV3) == 0)
        return refuse("the file is in the earlier state format (VELDSIM3, without the devices' live state), which "
                      "this build does not load");
    if (file.size() < sizeof kStateMagic || std::memcmp(file.data(), kStateMagic, sizeof kStateMagic) != 0)
        return refuse("the file does not begin with \"VELDSIM4\": it is not a board state file");
    // The smallest file is 8 + 4 + 16 = 28 bytes. This check also keeps the subtraction for body
    // from wrapping and puts pos, after the count, at or before body.
    if (file.size() < sizeof kStateMagic + 4 + sizeof(StateChecksum))
        return refuse("the file is damaged or cut short: it holds " + std::to_string(file.size()) +
                      " bytes, too few for a section count and a checksum");
    // Every length is checked against what follows it, so a damaged one is found as the file is
    // walked; the checksum then covers the rest.
    const size_t body = file.size() - sizeof(StateChecksum);
    const std::string damaged = "the file is damaged or cut short: ";
    size_t pos = sizeof kStateMagic;
    const uint32_t count = GetU32(file.data() + pos);
    pos += 4;
    if (count > body) return refuse(damaged + "its section count " + std::to_string(count) + " cannot be right");
    for (uint32_t i = 0; i < count; ++i) {
        const std::string where = "section " + std::to_string(i + 1) + " of " + std::to_string(count);
        // pos never passes body, so the difference cannot wrap. Comparing the remainder with a
        // length from the file also avoids adding that length to pos, which could overflow where
        // size_t has 32 bits.
        if (body - pos < 4) return refuse(damaged + where + " is cut off before its name");
        const uint32_t nameLength = GetU32(file.data() + pos);
        pos += 4;
        if (body - pos < nameLength) return refuse(damaged + where + " has a name longer than the file");
        const std::string_view name(reinterpret_cast<const char*>(file.data() + pos), nameLength);
        pos += nameLength;
        if (body - pos < 4) return refuse(damaged + where + " (" + Quoted(name) + ") is cut off before its length");
        const uint32_t dataLength = GetU32(file.data() + pos);
        pos += 4;
        if (body - pos < dataLength)
            return refuse(damaged + where + " (" + Quoted(name) + ") gives " + std::to_string(dataLength) +
                          " bytes, more than the file holds");
        d.sections.push_back(StateSection{name, file.subspan(pos, dataLength)});
        pos += dataLength;
    }
    if (pos != body) return refuse(damaged + std::to_string(body - pos) + " bytes follow the last section");
    for (const auto& s : d.sections) {
        const std::span<const uint8_t> data[] = {s.data};
        d.dataChecksums.push_back(ChecksumOf(data));
    }
    StateChecksum stored;
    std::memcpy(stored.data(), file.data() + body, stored.size());
    // Compared before any name is judged, so a name with a flipped bit is reported as damage and
    // not as an unknown section.
    if (const StateChecksum computed = FramedChecksum(d.sections, d.dataChecksums); stored != computed)
        return refuse(damaged + "its checksum is " + Hex(stored) + ", the bytes give " + Hex(computed));
    d.checksum = stored;

    // Sections may come in any order; what counts is that each name is known and appears once.
    for (size_t i = 0; i < d.sections.size(); ++i) {
        bool known = false;
        for (const auto& e : expected) known = known || e == d.sections[i].name;
        for (const auto& e : optional) known = known || e == d.sections[i].name;
        if (!known) return refuse("section " + Quoted(d.sections[i].name) + " is not one this board keeps");
        for (size_t j = 0; j < i; ++j)
            if (d.sections[j].name == d.sections[i].name)
                return refuse("section " + Quoted(d.sections[i].name) + " appears twice");
    }
    // Only the expected names are required; a missing optional section is no error.
    for (const auto& e : expected) {
        bool present = false;
        for (const auto& s : d.sections) present = present || s.name == e;
        if (!present) return refuse("section " + Quoted(e) + " is missing");
    }
    return d;
}

// If the file cannot be opened, `out` keeps its old contents; after a read error it holds the part
// read before it.
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    out.clear();
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 both at the end of the file and on an error, and only the stream can tell
    // which, so it is asked before it is closed.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

bool WriteStateFile(const std::string& path, std::span<const uint8_t> bytes) {
#if defined(_WIN32)
    // Without O_BINARY the Windows runtime would write each 0x0A byte as 0x0D 0x0A and spoil the
    // image.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
#else
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
#endif
    // A name of our own beside the target, created afresh (never an existing file or link),
    // flushed to the disk, then renamed over the target: a crash leaves the old file or the new.
    const std::string temp =
        path + ".tmp-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const int fd = ::open(temp.c_str(), kFlags, 0666);
    if (fd < 0) return false;
    bool ok = true;
    // One write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped. Chunks are capped at 1 GiB because Windows returns the count as an int.
    for (size_t done = 0; ok && done < bytes.size();) {
        const size_t chunk = bytes.size() - done < (1u << 30) ? bytes.size() - done : (1u << 30);
        const auto n = ::write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
        // Zero counts as a failure too, or the loop could spin without getting on.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
#if defined(_WIN32)
    ok = ok && _commit(fd) == 0;
#else
    ok = ok && fsync(fd) == 0;
#endif
    // close comes first in the expression so that it runs even after a failed write; its own
    // failure also keeps the target from being replaced.
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    // The error_code form reports a failure without throwing, so the temporary file can still be
    // removed below.
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace sim
