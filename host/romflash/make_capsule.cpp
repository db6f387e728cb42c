#include "host/romflash/make_capsule.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "sim/flash/bios_image.h"

namespace romflash {
namespace {

using sim::image::kFlashSize;
using sim::image::kRecordStoreOffset;
using sim::image::kRecordStoreSize;
constexpr uint32_t kBlock = 0x1000;
constexpr uint32_t kUpperHalf = 0x01000000;
// As a tag this ends the record list. WriteRecords fills unused space with 0xFF, which reads as
// this mark.
constexpr uint32_t kEndOfList = 0xFFFFFFFF;
constexpr size_t kBootIdentityBlockSize = 157;

// The regions a full update writes.
constexpr const char* kWrittenRegions[] = {
    "NVRAM",        "NVRAM_BACKUP",
    "FV_DATA",      "FV_US_MAIN",
    "FV_MAIN",      "FV_US_MR_ROM",
    "FV_BB_AFTER_MEMORY_WRAPPER", "FV_FSP_S",
    "FV_FSP_M",     "FV_FSP_T",
    "FV_BB",
};

// Ranges that only touch do not overlap: [0x1000, 0x2000) leaves the block at 0x2000 free.
struct Range {
    uint32_t begin, end;  // [begin, end)
    bool Overlaps(uint32_t b, uint32_t e) const { return b < end && begin < e; }
};

// Copies the bytes because offsets need not be aligned. There is no bounds check, so the caller
// must have four bytes left at that offset.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A xorshift generator: the same seed and the same sequence of fills give the same bytes.
class Filler {
public:
    // An all-zero state would produce zeros for ever. The seed reaches only the low 33 bits, so
    // the constant's upper bits keep the state nonzero, and different seeds start from different
    // states.
    explicit Filler(uint32_t seed) : state_(0xD1B54A32D192ED03ull ^ (uint64_t{seed} << 1 | 1)) {}
    void Fill(uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; i += 8) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            // The last step copies only what is left: 20 bytes are written as 8, 8 and 4.
            std::memcpy(p + i, &state_, std::min<size_t>(8, n - i));
        }
    }

private:
    uint64_t state_;
};

// From the highest anchor GUID in the upper half to the end of the boot identity block after it.
std::optional<Range> IdentityRange(const std::vector<uint8_t>& image) {
    const uint8_t* w = image.data() + kUpperHalf;
    const size_t L = kFlashSize - kUpperHalf;
    // Walks down in steps of 8 so that the highest match wins.
    for (size_t p = L - 16; p >= 8; p -= 8) {
        if (std::memcmp(w + p, sim::image::kIdentityAnchor, 16) != 0) continue;
        // The bound keeps the whole identity block inside the image, so the returned end never
        // passes it.
        for (size_t q = p; L - q >= kBootIdentityBlockSize; ++q)
            if (std::memcmp(w + q, "$BOOTEFI$", 9) == 0)
                return Range{static_cast<uint32_t>(kUpperHalf + p), static_cast<uint32_t>(kUpperHalf + q + kBootIdentityBlockSize)};
        // With no marker after the anchor, only the anchor's own 16 bytes are kept.
        return Range{static_cast<uint32_t>(kUpperHalf + p), static_cast<uint32_t>(kUpperHalf + p + 16)};
    }
    return std::nullopt;
}

// The records of the image's store, walked as the module walks it; false when a record runs past the area.
bool ReadRecords(const std::vector<uint8_t>& image, std::vector<sim::image::Record>& out) {
    for (uint32_t at = 8; at + 8 <= kRecordStoreSize;) {
        const uint32_t tag = U32(image, kRecordStoreOffset + at);
        if (tag == kEndOfList) break;
        const uint64_t length = U32(image, kRecordStoreOffset + at + 4);
        // Data is padded to a multiple of 4, so a length of 5 takes 8 + 8 = 16 bytes. The sum is
        // 64 bits wide so that a length near 4 GiB cannot wrap and pass the check below.
        const uint64_t span = 8 + ((length + 3) & ~uint64_t{3});
        if (at + span > kRecordStoreSize) return false;
        const auto* data = image.data() + kRecordStoreOffset + at + 8;
        out.push_back({tag, std::vector<uint8_t>(data, data + length)});
        at += static_cast<uint32_t>(span);
    }
    return true;
}

// The store's own 8-byte header stays; the records follow it, then 0xFF to the end of the area.
bool WriteRecords(std::vector<uint8_t>& image, const std::vector<sim::image::Record>& records) {
    // Built in a separate buffer, so the image is unchanged when the records do not fit.
    std::vector<uint8_t> area(kRecordStoreSize, 0xFF);
    std::memcpy(area.data(), image.data() + kRecordStoreOffset, 8);
    uint32_t at = 8;
    for (const auto& r : records) {
        const uint32_t length = static_cast<uint32_t>(r.data.size());
        const uint32_t span = 8 + ((length + 3) & ~3u);
        if (span > kRecordStoreSize - at) return false;
        PutU32(area, at, r.tag);
        PutU32(area, at + 4, length);
        std::memcpy(area.data() + at + 8, r.data.data(), length);
        std::fill(area.begin() + at + 8 + length, area.begin() + at + span, uint8_t{0});
        at += span;
    }
    std::copy(area.begin(), area.end(), image.begin() + kRecordStoreOffset);
    return true;
}

std::string Hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08X", v);
    return t;
}

}  // namespace

// Returns the first match at any byte position, as an offset into the whole image.
std::optional<uint32_t> FindBsa(const std::vector<uint8_t>& image) {
    const auto* r = sim::image::FindArea("FV_US_MAIN");
    if (r == nullptr || image.size() < kFlashSize) return std::nullopt;
    for (uint32_t i = 0; i + 4 <= r->size; ++i)
        if (std::memcmp(image.data() + r->offset + i, "BSA_", 4) == 0) return r->offset + i;
    return std::nullopt;
}

// Lists the blocks that may be overwritten without touching the identity range or the BSA_ block.
// bsaSpan counts the block's 8-byte header as well as its data.
std::vector<uint32_t> ChangeableBlocks(const std::vector<uint8_t>& image, uint32_t bsaSpan) {
    std::vector<Range> keep;
    if (auto id = IdentityRange(image)) keep.push_back(*id);
    if (auto bsa = FindBsa(image)) keep.push_back({*bsa, *bsa + bsaSpan});
    std::vector<uint32_t> blocks;
    for (const char* name : kWrittenRegions) {
        const auto* r = sim::image::FindArea(name);
        if (r == nullptr) continue;
        // Starts one block in, so the first block of each region is never offered: a region of
        // 0x4000 bytes has at most three candidates.
        for (uint32_t b = r->offset + kBlock; b < r->offset + r->size; b += kBlock)
            if (std::none_of(keep.begin(), keep.end(), [b](const Range& k) { return k.Overlaps(b, b + kBlock); }))
                blocks.push_back(b);
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

namespace {

// BSA_: fresh data of the chosen length where the current block is (or where the board keeps it).
bool PutBsa(const std::vector<uint8_t>& current, const CapsuleRecipe& recipe, std::vector<uint8_t>& image,
            Filler& filler, MadeCapsule& made) {
    const auto* usMain = sim::image::FindArea("FV_US_MAIN");
    const std::optional<uint32_t> bsa = FindBsa(current);
    if (bsa && *bsa + 8 <= usMain->offset + usMain->size) made.currentBsaLength = U32(current, *bsa + 4);
    if (!bsa && !recipe.bsaLength) return true;
    const uint32_t at = bsa ? *bsa : usMain->offset + sim::image::ImageOptions{}.bsaOffset;
    const uint32_t length = recipe.bsaLength.value_or(made.currentBsaLength.value_or(0));
    const uint64_t end = uint64_t{at} + 8 + length;
    if (end > usMain->offset + usMain->size) {
        made.error = "a BSA_ block of " + std::to_string(length) + " bytes at " + Hex(at) +
                     " runs past the end of FV_US_MAIN";
        return false;
    }
    std::memcpy(image.data() + at, "BSA_", 4);
    PutU32(image, at + 4, length);
    filler.Fill(image.data() + at + 8, length);
    made.bsaOffset = at;
    made.bsaLength = length;
    return true;
}

// Record store: the current records, with a new "SICF" record or none.
bool PutRecords(const std::vector<uint8_t>& current, const CapsuleRecipe& recipe, std::vector<uint8_t>& image,
                Filler& filler, MadeCapsule& made) {
    std::vector<sim::image::Record> records;
    if (!ReadRecords(current, records)) {
        made.error = "the current record store has a record that runs past its area";
        return false;
    }
    auto sicf = std::find_if(records.begin(), records.end(),
                             [](const sim::image::Record& r) { return r.tag == sim::image::kTagSicf; });
    if (recipe.withSicf) {
        if (sicf == records.end()) {
            records.push_back(sim::image::Record{sim::image::kTagSicf, std::vector<uint8_t>(20)});
            sicf = records.end() - 1;
        }
        filler.Fill(sicf->data.data(), sicf->data.size());
    } else {
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [](const sim::image::Record& r) { return r.tag == sim::image::kTagSicf; }),
                      records.end());
    }
    if (!WriteRecords(image, records)) {
        made.error = "the record store has no room for a \"SICF\" record";
        return false;
    }
    made.sicf = recipe.withSicf;
    return true;
}

// The changed blocks, away from the BSA_ block as it is in the flash and in the new image.
bool ChangeBlocks(const std::vector<uint8_t>& current, const CapsuleRecipe& recipe, std::vector<uint8_t>& image,
                  Filler& filler, MadeCapsule& made) {
    const uint32_t bsaSpan = 8 + std::max(made.bsaLength, made.currentBsaLength.value_or(0));
    std::vector<uint32_t> candidates = ChangeableBlocks(current, bsaSpan);
    if (recipe.changedBlocks > candidates.size()) {
        made.error = "only " + std::to_string(candidates.size()) + " blocks can be changed";
        return false;
    }
    std::mt19937 pick(recipe.seed);
    for (uint32_t i = 0; i < recipe.changedBlocks; ++i) {
        const uint32_t j = i + static_cast<uint32_t>(pick() % (candidates.size() - i));
        std::swap(candidates[i], candidates[j]);
        const uint32_t b = candidates[i];
        filler.Fill(image.data() + b, kBlock);
        if (std::memcmp(image.data() + b, current.data() + b, kBlock) == 0) image[b] ^= 0xFF;
        made.changedOffsets.push_back(b);
    }
    std::sort(made.changedOffsets.begin(), made.changedOffsets.end());
    return true;
}

}  // namespace

MadeCapsule MakeCapsule(const std::vector<uint8_t>& current, const CapsuleRecipe& recipe) {
    MadeCapsule made;
    if (current.size() != kFlashSize) {
        made.error = "the current image is not " + std::to_string(kFlashSize) + " bytes";
        return made;
    }
    std::vector<uint8_t> image = current;
    Filler filler(recipe.seed);
    if (!PutBsa(current, recipe, image, filler, made) || !PutRecords(current, recipe, image, filler, made) ||
        !ChangeBlocks(current, recipe, image, filler, made))
        return made;
    made.capsule = sim::image::BuildCapsule(image);
    return made;
}

}  // namespace romflash
