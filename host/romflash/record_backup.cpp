#include "host/romflash/record_backup.h"

#include <cstring>
#include <filesystem>

#include "flash/module_state.h"
#include "flash/region_table.h"
#include "host/common/files.h"
#include "host/romflash/capsule_file.h"
#include "sim/flash/bios_image.h"
#include "sim/control.h"

namespace romflash {
namespace {

constexpr char kMagic[8] = {'V', 'E', 'L', 'D', 'K', 'E', 'P', '1'};
constexpr uint32_t kNoBsa = 0xFFFFFFFF;
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kSignatureSize = 4;  // the header's first word names the store, as the module judges it
constexpr uint32_t kEndTag = 0xFFFFFFFF;
constexpr uint32_t kTagSicf = 0x46434953;  // "SICF"
constexpr const floq::FlashRegion& kUsMain = floq::RegionNamed("FV_US_MAIN");
static_assert(kStoreOffset == floq::RegionNamed("FV_BACKUP").offset + 0x4000);
constexpr uint64_t kMaxFileSize = sizeof kMagic + kStoreSize + 8 + kUsMain.size + 8;

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}

uint64_t Fnv1a(std::span<const uint8_t> bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

struct Span {
    uint32_t tag, at, size;
};

// The records in order; `clean` says whether the walk ended at an end tag or the area's end, not at a
// record running past the area.
std::vector<Span> Records(const uint8_t* store, bool* clean = nullptr) {
    std::vector<Span> out;
    uint32_t at = kHeaderSize;
    bool ok = true;
    while (kStoreSize - at >= 8) {
        const uint32_t tag = Load32(store + at);
        if (tag == kEndTag) break;
        const uint64_t span = 8 + ((uint64_t{Load32(store + at + 4)} + 3) & ~uint64_t{3});
        if (span > kStoreSize - at) {
            ok = false;
            break;
        }
        out.push_back({tag, at, static_cast<uint32_t>(span)});
        at += static_cast<uint32_t>(span);
    }
    if (clean) *clean = ok;
    return out;
}

std::vector<Span> BoardRecords(const uint8_t* store) {
    std::vector<Span> out;
    for (const Span& r : Records(store))
        if (r.tag != kTagSicf) out.push_back(r);
    return out;
}

// Anything at the path, a dangling link included; an entry that cannot be looked at counts too.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::optional<std::string> BackupPathProblem(const std::string& backup, const std::vector<std::string>& others) {
    namespace fs = std::filesystem;
    if (backup.empty()) return "--backup needs a file name";
    std::error_code ec;
    const fs::path b = fs::weakly_canonical(backup, ec);
    for (const std::string& other : others) {
        if (other.empty()) continue;
        std::error_code e1, e2;
        const bool same = (!ec && fs::weakly_canonical(other, e1) == b && !e1) || fs::equivalent(backup, other, e2);
        if (same) return "--backup " + backup + " names " + other + ", which the command reads; nothing was done";
    }
    return std::nullopt;
}

bool ReadKeepsakes(Keepsakes& out) {
    out.store.assign(kStoreSize, 0);
    if (SimFlashRead(kStoreOffset, out.store.data(), kStoreSize) != 0) return false;
    std::vector<uint8_t> region(kUsMain.size);
    if (SimFlashRead(kUsMain.offset, region.data(), kUsMain.size) != 0) return false;
    out.bsaOffset.reset();
    out.bsaData.clear();
    for (uint32_t i = 0; i + 4 <= kUsMain.size; ++i) {
        if (std::memcmp(region.data() + i, "BSA_", 4) != 0) continue;
        out.bsaOffset = kUsMain.offset + i;
        if (kUsMain.size - i >= 8) {
            const uint32_t length = Load32(region.data() + i + 4);
            if (length <= kUsMain.size - i - 8)
                out.bsaData.assign(region.begin() + i + 8, region.begin() + i + 8 + length);
        }
        break;
    }
    return true;
}

std::vector<uint8_t> EncodeKeepsakes(const Keepsakes& k) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    out.insert(out.end(), k.store.begin(), k.store.end());
    Put32(out, k.bsaOffset.value_or(kNoBsa));
    Put32(out, static_cast<uint32_t>(k.bsaData.size()));
    out.insert(out.end(), k.bsaData.begin(), k.bsaData.end());
    const uint64_t h = Fnv1a(out);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
    out.insert(out.end(), p, p + 8);
    return out;
}

bool DecodeKeepsakes(std::span<const uint8_t> file, Keepsakes& out, std::string& error) {
    constexpr size_t kFixed = sizeof kMagic + kStoreSize + 8;
    if (file.size() < kFixed + 8 || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a record store copy of romflash";
        return false;
    }
    const uint32_t bsaOffset = Load32(file.data() + sizeof kMagic + kStoreSize);
    const uint32_t bsaLength = Load32(file.data() + sizeof kMagic + kStoreSize + 4);
    uint64_t sum;
    if (bsaLength > kUsMain.size || file.size() != kFixed + bsaLength + 8 ||
        (std::memcpy(&sum, file.data() + kFixed + bsaLength, 8), sum != Fnv1a(file.first(kFixed + bsaLength))) ||
        (bsaOffset != kNoBsa && (bsaOffset < kUsMain.offset || bsaOffset - kUsMain.offset >= kUsMain.size))) {
        error = "damaged or cut short (its checksum or its lengths do not hold)";
        return false;
    }
    out.store.assign(file.begin() + sizeof kMagic, file.begin() + sizeof kMagic + kStoreSize);
    out.bsaOffset = bsaOffset == kNoBsa ? std::nullopt : std::optional<uint32_t>(bsaOffset);
    out.bsaData.assign(file.begin() + kFixed, file.begin() + kFixed + bsaLength);
    return true;
}

bool StoreIsSound(const uint8_t* store, const uint8_t* imageStore) {
    if (std::memcmp(store, imageStore, kSignatureSize) != 0) return false;
    bool clean = false;
    Records(store, &clean);
    return clean;
}

bool SameBoardRecords(const uint8_t* a, const uint8_t* b) {
    if (std::memcmp(a, b, kHeaderSize) != 0) return false;
    const auto ra = BoardRecords(a), rb = BoardRecords(b);
    if (ra.size() != rb.size()) return false;
    for (size_t i = 0; i < ra.size(); ++i)
        if (ra[i].size != rb[i].size || std::memcmp(a + ra[i].at, b + rb[i].at, ra[i].size) != 0) return false;
    return true;
}

uint32_t BoardRecordCount(const uint8_t* store) { return static_cast<uint32_t>(BoardRecords(store).size()); }

bool StoreWithKeptRecords(const uint8_t* kept, const uint8_t* imageStore, uint8_t* out) {
    std::optional<Span> sicf;
    for (const Span& r : Records(imageStore))
        if (r.tag == kTagSicf) {
            sicf = r;
            break;
        }
    if (!sicf) return false;
    std::memset(out, 0xFF, kStoreSize);
    std::memcpy(out, kept, kHeaderSize);
    uint32_t used = kHeaderSize;
    for (const Span& r : BoardRecords(kept)) {
        if (r.size > kStoreSize - used) return false;
        std::memcpy(out + used, kept + r.at, r.size);
        used += r.size;
    }
    if (sicf->size > kStoreSize - used) return false;
    std::memcpy(out + used, imageStore + sicf->at, sicf->size);
    return true;
}

bool RecordBackup::Keep(const Keepsakes& k, std::string& error) {
    const std::vector<uint8_t> bytes = EncodeKeepsakes(k);
    if (host::ReplaceFile(path_, bytes, error)) return true;
    error = "cannot keep the copy of the record store and the BSA_ block: " + error;
    return false;
}

void RecordBackup::ReadKeptCopy() {
    if (boardIsNew_ && Exists(path_)) {
        notes_.push_back("the copy in " + path_ + " was kept for a board whose state is gone; it is replaced");
    } else if (Exists(path_)) {
        host::FileBytes file = host::ReadRegularFile(path_, kMaxFileSize);
        Keepsakes k;
        std::string why;
        if (file.error.empty() && DecodeKeepsakes(file.bytes, k, why)) {
            if (StoreIsSound(k.store.data(), imageStore_.data())) kept_ = std::move(k);
            else notes_.push_back("the copy in " + path_ + " holds no sound record store; it is not used");
        } else {
            notes_.push_back("the copy in " + path_ + " cannot be used: " + (file.error.empty() ? why : file.error));
        }
    }
}

void RecordBackup::PutBackKeptRecords(std::vector<uint8_t>& capsule, size_t storeAt, bool sound, uint32_t& flags) {
    holdCopy_ = true;  // until the kept records are back, the copy is the only place that has them
    std::vector<uint8_t> store(kStoreSize);
    const bool wasSigned = sim::image::CheckSignature(capsule.data(), capsule.size()) == sim::image::Signature::Valid;
    if (!StoreWithKeptRecords(kept_->store.data(), imageStore_.data(), store.data())) {
        notes_.push_back("the record store lost records kept in " + path_ +
                         ", and this capsule's store cannot carry them (no \"SICF\" record, or no room): "
                         "they cannot be put back with it");
        return;
    }
    std::memcpy(capsule.data() + storeAt, store.data(), kStoreSize);
    if (!wasSigned || sim::image::CheckSignature(capsule.data(), capsule.size()) != sim::image::Signature::Valid) {
        std::memcpy(capsule.data() + storeAt, imageStore_.data(), kStoreSize);
        notes_.push_back("the record store lost records kept in " + path_ +
                         ", and the capsule's check does not allow its store to carry them: they cannot be put "
                         "back with this capsule");
        return;
    }
    flags |= floq::UPD_WRITE_FV_BACKUP;
    restoring_ = true;
    notes_.push_back(std::string(sound ? "the record store does not hold" : "the record store is damaged and lost") +
                     " the " + std::to_string(BoardRecordCount(kept_->store.data())) + " board records kept in " +
                     path_ +
                     " before an earlier flash run: the update puts them back with the FV_BACKUP write "
                     "(flags | 0x400), the capsule's record store carrying them");
}

bool RecordBackup::BeforeUpdate(std::vector<uint8_t>& capsule, uint32_t& flags, std::string& error) {
    // The capsule's own store is the measure of the flash's (the module judges the header the same
    // way); a capsule too short to hold one reaches no flash run.
    if (capsule.size() < romflash::kCapsuleFieldsSize) return true;
    const size_t imageBase = capsule[28] | size_t{capsule[29]} << 8;
    const size_t storeAt = imageBase + kStoreOffset;
    if (storeAt + kStoreSize > capsule.size()) return true;
    judged_ = true;
    imageStore_.assign(capsule.begin() + storeAt, capsule.begin() + storeAt + kStoreSize);

    Keepsakes current;
    if (!ReadKeepsakes(current)) {
        error = "cannot read the board's flash for the copy of its record store";
        return false;
    }
    ReadKeptCopy();
    const bool sound = StoreIsSound(current.store.data(), imageStore_.data());
    if (kept_ && !current.SameBsa(*kept_)) {
        keepKeptBsa_ = true;
        notes_.push_back("the BSA_ block differs from the copy kept in " + path_ +
                         " before an earlier flash run; the update module carries over only the flash's own "
                         "BSA_ data, so romflash cannot put it back: the copy stays in that file");
    }
    // With UPD_WRITE_FV_BACKUP asked for, the capsule's own store replaces the board's, by request.
    const bool writesCapsuleStore = (flags & floq::UPD_WRITE_FV_BACKUP) != 0;
    if (kept_ && !writesCapsuleStore && (!sound || !SameBoardRecords(current.store.data(), kept_->store.data()))) {
        PutBackKeptRecords(capsule, storeAt, sound, flags);
        return true;
    }
    if (!sound) {
        if (!writesCapsuleStore)
            notes_.push_back("the record store is damaged and no copy of it was kept (" + path_ +
                             "): the records it lost cannot be put back; the update keeps those that are whole");
        return true;
    }
    Keepsakes keep = current;
    if (keepKeptBsa_) {
        keep.bsaOffset = kept_->bsaOffset;
        keep.bsaData = kept_->bsaData;
    }
    return Keep(keep, error);
}

void RecordBackup::AfterUpdate(uint32_t code) {
    if (!judged_) return;
    Keepsakes now;
    if (!ReadKeepsakes(now)) return;
    const bool sound = StoreIsSound(now.store.data(), imageStore_.data());
    if (restoring_) {
        if (sound && SameBoardRecords(now.store.data(), kept_->store.data())) {
            notes_.push_back("the board records kept in " + path_ + " are back in the record store");
        } else {
            notes_.push_back("the board records kept in " + path_ +
                             " were not put back; they stay in that file for the next update");
            return;
        }
    }
    if (code != floq::kOk || !sound || (holdCopy_ && !restoring_)) return;
    if (keepKeptBsa_) {
        now.bsaOffset = kept_->bsaOffset;
        now.bsaData = kept_->bsaData;
    }
    next_ = std::move(now);
}

bool RecordBackup::Commit(std::string& error) {
    if (!next_) return true;
    const bool kept = Keep(*next_, error);
    next_.reset();
    return kept;
}

}  // namespace romflash
