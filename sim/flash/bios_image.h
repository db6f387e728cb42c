// Builder of realistic BIOS images and capsules for the simulated board: the
// image the board's flash starts with, and capsules (good and broken) that
// tests and the updater tool hand to the update module.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::image {

inline constexpr uint32_t kFlashSize = 0x02000000;
inline constexpr uint64_t kFlashWindowBase = 0xFE000000;
inline constexpr uint32_t kCapsuleHeaderSize = 0x1000;
inline constexpr uint32_t kCapsuleImageSize = kCapsuleHeaderSize + kFlashSize;

// The BIOS's flash map (the module keeps its own copy of the same facts).
struct FlashArea {
    const char* name;
    uint32_t offset;
    uint32_t size;
};
inline constexpr FlashArea kFlashMap[] = {
    {"ME", 0x00000000, 0x700000},          {"FV_BIOS_RECOVERY_PATH", 0x00700000, 0x010000},
    {"FV_MAIN_EXTENDED", 0x00710000, 0x8F0000}, {"NVRAM", 0x01000000, 0x030000},
    {"NVRAM_BACKUP", 0x01030000, 0x030000}, {"FV_BACKUP", 0x01060000, 0x010000},
    {"FV_EVENT_LOG", 0x01070000, 0x010000}, {"IGD", 0x01080000, 0x010000},
    {"FV_DATA", 0x01090000, 0x200000},      {"FV_US_MAIN", 0x01290000, 0x040000},
    {"FV_MAIN", 0x012D0000, 0x9F0000},      {"FV_US_MR_ROM", 0x01CC0000, 0x010000},
    {"FV_BB_AFTER_MEMORY_WRAPPER", 0x01CD0000, 0x0C0000}, {"FV_FSP_S", 0x01D90000, 0x080000},
    {"FV_FSP_M", 0x01E10000, 0x0E0000},     {"FV_FSP_T", 0x01EF0000, 0x010000},
    {"FV_BB", 0x01F00000, 0x100000},
};
const FlashArea* FindArea(const char* name);

inline constexpr uint32_t kRecordStoreOffset = 0x01064000;  // inside FV_BACKUP
inline constexpr uint32_t kRecordStoreSize = 0x4000;
inline constexpr uint32_t kTagSicf = 0x46434953;             // "SICF"

struct MeVersion {
    uint16_t major, minor, hotfix, build;
};

struct Record {
    uint32_t tag;
    std::vector<uint8_t> data;
};

struct ImageOptions {
    uint32_t seed = 0x4B900B;
    MeVersion me{16, 1, 30, 2400};
    uint32_t meManifestOffset = 0x2000;        // where "$MN2" sits in the ME region
    uint8_t formatByte = 1;
    std::string model = "VELDOR-K900-B-NET";
    std::string customer = "QUOR";
    std::string projectCode = "Q7120";
    uint32_t identityAnchorOffset = 0x01FFF000;  // flash offset of the anchor GUID (8-byte aligned)
    uint32_t bsaOffset = 0x1800;                 // "BSA_" within FV_US_MAIN
    uint32_t bsaLength = 0x40;
    std::vector<Record> records;                 // empty: the board's usual store (with "SICF")
    bool withSicf = true;                        // with the usual store: include the "SICF" record
};

// The default board image with its usual record store.
ImageOptions DefaultImage();
std::vector<uint8_t> BuildBiosImage(const ImageOptions& options = DefaultImage());

// Pieces of the builder, for tests that shape a flash by hand.
void WriteFirmwareVolumeHeader(std::vector<uint8_t>& image, uint32_t offset, uint32_t size, uint16_t extHeaderOffset);
void WriteBootIdentityBlock(std::vector<uint8_t>& image, uint32_t offset, const ImageOptions& options);
void WriteRecordStore(std::vector<uint8_t>& image, const std::vector<Record>& records);
std::vector<Record> UsualRecords(bool withSicf);
inline constexpr uint8_t kIdentityAnchor[16] = {0x19, 0x4F, 0xC1, 0x4C, 0x26, 0xC6, 0xB6, 0x4A,
                                                0x9D, 0xEA, 0xCA, 0x6C, 0x01, 0xFD, 0x10, 0xCD};
inline constexpr uint8_t kCapsuleGuid[16] = {0x8B, 0xA6, 0x3C, 0x4A, 0x23, 0x77, 0xFB, 0x48,
                                             0x80, 0x3D, 0x57, 0x8C, 0xC1, 0xFE, 0xC4, 0x4D};

// Capsule: UEFI capsule header (4 KiB) with the secure-flash signature block, then the ROM image.
struct CapsuleOptions {
    bool badGuid = false;
    uint32_t headerSize = kCapsuleHeaderSize;
    uint32_t imageSize = kCapsuleImageSize;
    uint16_t romOffset = kCapsuleHeaderSize;
    bool badSignature = false;        // the image does not match the signed digest
    std::string signedFor = "Q7120";  // board the signature names
};
std::vector<uint8_t> BuildCapsule(const std::vector<uint8_t>& image, const CapsuleOptions& options = {});

// The capsule signature: an XXH3-128 digest over the whole capsule (its header with the signature
// block's board name, and the 32 MiB ROM image) but for the digest itself. Of the record store it
// covers the record an update carries into the flash, the first "SICF" record (its length, or 0 when
// there is none, then its bytes): updaters rebuild the rest of the store from the board's own records
// around it, and a capsule so prepared still verifies.
// Block at kSignatureBlockOffset of the header: magic, board name [8], digest [16] (low half first).
inline constexpr uint32_t kSignatureBlockOffset = 0x40;
inline constexpr uint32_t kSignatureMagic = 0x32534653;      // "SFS2"
inline constexpr uint32_t kEarlierSignatureMagic = 0x47534653;  // "SFSG": earlier builds' 64-bit digest of the image alone
inline constexpr uint32_t kSignatureBoardOffset = kSignatureBlockOffset + 4;
inline constexpr uint32_t kSignatureDigestOffset = kSignatureBlockOffset + 12;
inline constexpr uint32_t kSignatureDigestSize = 16;

struct Digest {
    uint64_t low, high;
    bool operator==(const Digest&) const = default;
};
// Over kCapsuleImageSize bytes of `capsule`, the digest field left out.
Digest CapsuleDigest(const uint8_t* capsule);
enum class Signature { Valid, Invalid, EarlierBuild };
// How the capsule's signature block reads to this build (a capsule shorter than a capsule image is Invalid).
Signature CheckSignature(const uint8_t* capsule, size_t size);

}  // namespace sim::image
