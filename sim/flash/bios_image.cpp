#include "sim/flash/bios_image.h"

#include <algorithm>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace sim::image {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) { std::memcpy(b.data() + at, &v, 8); }

uint32_t Tag(const char (&t)[5]) {
    uint32_t v;
    std::memcpy(&v, t, 4);
    return v;
}

// Deterministic filler standing in for compressed firmware-volume contents.
void FillRandom(std::vector<uint8_t>& b, size_t at, size_t length, uint64_t& state) {
    for (size_t i = 0; i < length; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(b.data() + at + i, &state, std::min<size_t>(8, length - i));
    }
}

constexpr uint8_t kFfsGuid[16] = {0x78, 0xE5, 0x8C, 0x8C, 0x3D, 0x8A, 0x1C, 0x4F,
                                  0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3};
constexpr uint32_t kFvHeaderLength = 0x48;  // 56 bytes and one block-map entry plus its terminator
constexpr uint32_t kExtHeaderSize = 0x14;

}  // namespace

const FlashArea* FindArea(const char* name) {
    for (const auto& a : kFlashMap)
        if (std::strcmp(a.name, name) == 0) return &a;
    return nullptr;
}

void WriteFirmwareVolumeHeader(std::vector<uint8_t>& image, uint32_t offset, uint32_t size, uint16_t extHeaderOffset) {
    std::memset(image.data() + offset, 0, kFvHeaderLength);
    std::memcpy(image.data() + offset + 16, kFfsGuid, 16);
    Put64(image, offset + 32, size);
    std::memcpy(image.data() + offset + 40, "_FVH", 4);
    Put32(image, offset + 44, 0x0004FEFF);
    Put16(image, offset + 48, kFvHeaderLength);
    Put16(image, offset + 52, extHeaderOffset);
    image[offset + 55] = 2;
    Put32(image, offset + 56, size / 0x1000);
    Put32(image, offset + 60, 0x1000);
    uint16_t sum = 0;
    for (uint32_t i = 0; i < kFvHeaderLength; i += 2) {
        uint16_t w;
        std::memcpy(&w, image.data() + offset + i, 2);
        sum = static_cast<uint16_t>(sum + w);
    }
    Put16(image, offset + 50, static_cast<uint16_t>(0x10000 - sum));
    if (extHeaderOffset != 0) {
        std::memset(image.data() + offset + extHeaderOffset, 0x5A, 16);  // volume name
        Put32(image, offset + extHeaderOffset + 16, kExtHeaderSize);
    }
}

void WriteBootIdentityBlock(std::vector<uint8_t>& image, uint32_t offset, const ImageOptions& o) {
    uint8_t* b = image.data() + offset;
    std::memset(b, 0, 157);
    std::memcpy(b, "$BOOTEFI$", 9);
    b[9] = '0';
    b[10] = '1';
    b[11] = o.formatByte;
    std::memcpy(b + 14, o.model.data(), std::min<size_t>(o.model.size(), 60));
    std::memcpy(b + 74, o.customer.data(), std::min<size_t>(o.customer.size(), 32));
    std::memcpy(b + 106, o.projectCode.data(), std::min<size_t>(o.projectCode.size(), 5));
    std::memcpy(b + 111, "9050 10/11/2024", 15);  // release and date
}

std::vector<Record> UsualRecords(bool withSicf) {
    std::vector<Record> r;
    r.push_back({Tag("BOOT"), std::vector<uint8_t>(12, 0x11)});
    if (withSicf) r.push_back({kTagSicf, std::vector<uint8_t>(20, 0x5C)});
    r.push_back({Tag("OEMD"), std::vector<uint8_t>(33, 0x0D)});
    return r;
}

void WriteRecordStore(std::vector<uint8_t>& image, const std::vector<Record>& records) {
    std::fill_n(image.begin() + kRecordStoreOffset, kRecordStoreSize, uint8_t{0xFF});
    std::memcpy(image.data() + kRecordStoreOffset, "$RSH", 4);
    Put32(image, kRecordStoreOffset + 4, 1);
    uint32_t at = 8;
    for (const auto& rec : records) {
        const uint32_t length = static_cast<uint32_t>(rec.data.size());
        const uint32_t span = 8 + ((length + 3) & ~3u);
        if (at + span > kRecordStoreSize) break;
        Put32(image, kRecordStoreOffset + at, rec.tag);
        Put32(image, kRecordStoreOffset + at + 4, length);
        std::memcpy(image.data() + kRecordStoreOffset + at + 8, rec.data.data(), length);
        std::fill_n(image.begin() + kRecordStoreOffset + at + 8 + length, span - 8 - length, uint8_t{0});
        at += span;
    }
}

ImageOptions DefaultImage() { return ImageOptions{}; }

std::vector<uint8_t> BuildBiosImage(const ImageOptions& o) {
    std::vector<uint8_t> image(kFlashSize, 0xFF);
    uint64_t state = 0x9E3779B97F4A7C15ull ^ o.seed;

    // ME region: descriptor-like data with the manifest and its version.
    FillRandom(image, 0x1000, 0x100000, state);
    const uint32_t m = o.meManifestOffset;
    std::memcpy(image.data() + m, "$MN2", 4);
    Put32(image, m + 4, 0x00010000);
    Put16(image, m + 8, o.me.major);
    Put16(image, m + 10, o.me.minor);
    Put16(image, m + 12, o.me.hotfix);
    Put16(image, m + 14, o.me.build);

    for (const auto& a : kFlashMap) {
        if (std::strcmp(a.name, "ME") == 0) continue;
        const bool nvram = std::strncmp(a.name, "NVRAM", 5) == 0;
        const bool withExt = std::strcmp(a.name, "FV_MAIN") == 0 || std::strcmp(a.name, "FV_BB") == 0;
        WriteFirmwareVolumeHeader(image, a.offset, a.size, withExt ? kFvHeaderLength : 0);
        const uint32_t body = kFvHeaderLength + (withExt ? kExtHeaderSize : 0);
        if (nvram) {
            std::memcpy(image.data() + a.offset + body, "$VSS", 4);  // variable store, mostly free space
            FillRandom(image, a.offset + body + 0x10, 0x2000, state);
        } else if (std::strcmp(a.name, "FV_US_MAIN") == 0) {
            std::fill_n(image.begin() + a.offset + body, o.bsaOffset - body, uint8_t{0});
            std::memcpy(image.data() + a.offset + o.bsaOffset, "BSA_", 4);
            Put32(image, a.offset + o.bsaOffset + 4, o.bsaLength);
            const uint32_t data = a.offset + o.bsaOffset + 8;
            FillRandom(image, data, o.bsaLength, state);
            FillRandom(image, data + o.bsaLength, a.size / 2, state);
        } else if (std::strcmp(a.name, "FV_BACKUP") == 0) {
            FillRandom(image, a.offset + body, 0x2000, state);
        } else {
            FillRandom(image, a.offset + body, a.size / 2, state);
        }
    }
    WriteRecordStore(image, o.records.empty() ? UsualRecords(o.withSicf) : o.records);
    // The boot identity block, behind its anchor near the top of FV_BB.
    std::fill_n(image.begin() + o.identityAnchorOffset, 0x100, uint8_t{0});
    std::memcpy(image.data() + o.identityAnchorOffset, kIdentityAnchor, 16);
    WriteBootIdentityBlock(image, o.identityAnchorOffset + 0x20, o);
    return image;
}

namespace {

// Offset and span (tag, length, data padded to 4 bytes) of the store's first "SICF" record; span 0
// when there is none. Records end at tag 0xFFFFFFFF or at one that would run past the store.
struct StoreRecord {
    uint32_t offset = 0, span = 0;
};
StoreRecord FirstSicfRecord(const uint8_t* store) {
    for (uint32_t at = 8; kRecordStoreSize - at >= 8;) {
        uint32_t tag, length;
        std::memcpy(&tag, store + at, 4);
        std::memcpy(&length, store + at + 4, 4);
        if (tag == 0xFFFFFFFF) break;
        const uint64_t span = 8 + ((uint64_t{length} + 3) & ~uint64_t{3});
        if (span > kRecordStoreSize - at) break;
        if (tag == kTagSicf) return StoreRecord{at, static_cast<uint32_t>(span)};
        at += static_cast<uint32_t>(span);
    }
    return {};
}

}  // namespace

Digest CapsuleDigest(const uint8_t* capsule) {
    XXH3_state_t state;
    XXH3_128bits_reset(&state);
    auto add = [&](uint32_t from, uint32_t to) { XXH3_128bits_update(&state, capsule + from, to - from); };
    constexpr uint32_t kStore = kCapsuleHeaderSize + kRecordStoreOffset;
    add(0, kSignatureDigestOffset);
    add(kSignatureDigestOffset + kSignatureDigestSize, kStore);
    const StoreRecord sicf = FirstSicfRecord(capsule + kStore);
    XXH3_128bits_update(&state, &sicf.span, sizeof sicf.span);
    add(kStore + sicf.offset, kStore + sicf.offset + sicf.span);
    add(kStore + kRecordStoreSize, kCapsuleImageSize);
    const XXH128_hash_t h = XXH3_128bits_digest(&state);
    return Digest{h.low64, h.high64};
}

Signature CheckSignature(const uint8_t* capsule, size_t size) {
    if (capsule == nullptr || size < kCapsuleImageSize) return Signature::Invalid;
    uint32_t magic;
    std::memcpy(&magic, capsule + kSignatureBlockOffset, 4);
    if (magic == kEarlierSignatureMagic) return Signature::EarlierBuild;
    if (magic != kSignatureMagic) return Signature::Invalid;
    Digest signedDigest;
    std::memcpy(&signedDigest.low, capsule + kSignatureDigestOffset, 8);
    std::memcpy(&signedDigest.high, capsule + kSignatureDigestOffset + 8, 8);
    return signedDigest == CapsuleDigest(capsule) ? Signature::Valid : Signature::Invalid;
}

std::vector<uint8_t> BuildCapsule(const std::vector<uint8_t>& image, const CapsuleOptions& o) {
    std::vector<uint8_t> capsule(kCapsuleHeaderSize + kFlashSize, 0);
    std::memcpy(capsule.data(), kCapsuleGuid, 16);
    if (o.badGuid) capsule[15] ^= 0xFF;
    Put32(capsule, 16, o.headerSize);
    Put32(capsule, 20, 0x00050000);  // persist across reset, initiate reset
    Put32(capsule, 24, o.imageSize);
    Put16(capsule, 28, o.romOffset);
    std::memcpy(capsule.data() + kCapsuleHeaderSize, image.data(), std::min<size_t>(image.size(), kFlashSize));
    Put32(capsule, kSignatureBlockOffset, kSignatureMagic);
    std::memcpy(capsule.data() + kSignatureBoardOffset, o.signedFor.data(), std::min<size_t>(o.signedFor.size(), 8));
    Digest digest = CapsuleDigest(capsule.data());
    if (o.badSignature) digest.low ^= 1;
    Put64(capsule, kSignatureDigestOffset, digest.low);
    Put64(capsule, kSignatureDigestOffset + 8, digest.high);
    return capsule;
}

}  // namespace sim::image
