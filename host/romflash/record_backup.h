// The board's own records kept across updates. Before every flash run the
// updater keeps a copy of the flash's record store and BSA_ block in a file
// (beside the state, or where --backup says); when an update finds the store
// damaged or its records gone, it puts the kept records back through the
// module's FV_BACKUP write, with the capsule's record store carrying them
// (the capsule's signature leaves the store's other records out), or says
// that it cannot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace romflash {

inline constexpr uint32_t kStoreOffset = 0x01064000;
inline constexpr uint32_t kStoreSize = 0x4000;

// Why `backup` cannot be the copy's file: it is empty, or the same file as one the command reads (the
// state, the capsule). Nothing when it can.
std::optional<std::string> BackupPathProblem(const std::string& backup, const std::vector<std::string>& others);

// What the flash holds that an update must keep.
struct Keepsakes {
    std::vector<uint8_t> store;          // the 16 KiB record store
    std::optional<uint32_t> bsaOffset;   // flash offset of the first "BSA_" of FV_US_MAIN
    std::vector<uint8_t> bsaData;        // its data (empty when there is no whole block)

    bool SameBsa(const Keepsakes& other) const { return bsaOffset == other.bsaOffset && bsaData == other.bsaData; }
};

// The board's flash as the chip holds it (no module call, no fault chance). False when the board has no flash.
bool ReadKeepsakes(Keepsakes& out);

// The file: "VELDKEP1", the store, the BSA_ offset (0xFFFFFFFF: none), its data length and data, and a
// 64-bit FNV-1a of everything before it.
std::vector<uint8_t> EncodeKeepsakes(const Keepsakes& k);
// False with the reason for anything but a whole file of that form.
bool DecodeKeepsakes(std::span<const uint8_t> file, Keepsakes& out, std::string& error);

// Records: {tag, length, data padded to 4 bytes} after an 8-byte header, up to tag 0xFFFFFFFF.
// A store is sound when its header names a store as the image's does and its records end inside
// the area (at an end tag, or exactly at the area's end).
bool StoreIsSound(const uint8_t* store, const uint8_t* imageStore);
// The same header and the same records but "SICF", in the same order.
bool SameBoardRecords(const uint8_t* a, const uint8_t* b);
// The kept header and records but "SICF", then the image's first "SICF" record, the rest 0xFF; what a
// clean update of that store leaves. False when the image has no "SICF" record or it does not fit.
bool StoreWithKeptRecords(const uint8_t* kept, const uint8_t* imageStore, uint8_t* out);
// Records but "SICF" in a store.
uint32_t BoardRecordCount(const uint8_t* store);

// Where an update keeps the board's records when no other place is named: beside its state file.
inline std::string RecordCopyBeside(const std::string& statePath) { return statePath + ".backup"; }

class RecordBackup {
public:
    // `boardIsNew`: the board starts afresh (no state file yet), so a copy found at `path` is another
    // board's and is replaced, never put back.
    RecordBackup(std::string path, bool boardIsNew) : path_(std::move(path)), boardIsNew_(boardIsNew) {}
    const std::string& Path() const { return path_; }

    // Before the module's calls of an update: keeps the copy, or, when the store lost what the copy
    // holds, rewrites the capsule's store with the kept records and adds UPD_WRITE_FV_BACKUP to
    // `flags`. False, with `error`, when the copy cannot be written (nothing is to be flashed then).
    bool BeforeUpdate(std::vector<uint8_t>& capsule, uint32_t& flags, std::string& error);
    // After the flash run that returned `code`: says whether the kept records are back, and after
    // a successful run takes the store the flash now holds as the next copy.
    void AfterUpdate(uint32_t code);
    // Writes that copy, once the board's state holds what it was taken from (a copy ahead of the
    // state would be put back over the board the state still holds). False, with `error`, when it
    // cannot be written.
    bool Commit(std::string& error);

    // What a person should know, one line each, in the order it happened.
    std::vector<std::string> TakeNotes() { return std::exchange(notes_, {}); }

private:
    bool Keep(const Keepsakes& k, std::string& error);
    // The copy an earlier update kept, into `kept_` where it is usable; a note where it is not.
    void ReadKeptCopy();
    // The kept board records written into the capsule's store (at `storeAt`) where its check allows,
    // with the FV_BACKUP write added to `flags`; a note where they cannot be.
    void PutBackKeptRecords(std::vector<uint8_t>& capsule, size_t storeAt, bool sound, uint32_t& flags);

    std::string path_;
    bool boardIsNew_;
    std::vector<uint8_t> imageStore_;   // the capsule's store as it came, before anything rewrote it
    std::optional<Keepsakes> kept_;     // the usable copy found before the update
    bool judged_ = false;               // the capsule has a store to judge the flash's by
    bool restoring_ = false;
    bool holdCopy_ = false;             // the store lacks the kept records: the copy is not replaced
    bool keepKeptBsa_ = false;          // the flash's BSA_ differed from the copy: the copy's stays
    std::optional<Keepsakes> next_;     // the copy to write after a successful run
    std::vector<std::string> notes_;
};

}  // namespace romflash
