// A board state file for the length of one command: the name resolved
// through links to the file it names, refused when it cannot be read or
// written, locked against other tools, read whole before the board takes it,
// and written back only through a new file renamed over it.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/common/file_lock.h"

namespace host {

// Flash (32 MiB), variables and CMOS with room to spare; a larger file is no state of ours.
inline constexpr uint64_t kMaxStateFileSize = 64ull << 20;

class BoardState {
public:
    // Everything before the board is touched: resolve, check, lock (waiting up to `wait`), read.
    bool Open(const std::string& path, std::chrono::milliseconds wait, std::string& error);
    // Gives the board what the file holds (nothing to do for a new file); false with the reason.
    bool Load(std::string& error);
    bool Save(std::string& error);
    // The file that is read and written (the target of a link).
    const std::string& Path() const { return path_; }
    bool Existed() const { return existed_; }
    // After Load: what the file lacked of the devices' live state (those devices started as powered
    // on), as a sentence to tell once; empty when it held everything.
    const std::string& PoweredOnNote() const { return poweredOn_; }
    // The temporary files of earlier runs that Open removed (their processes had gone).
    const std::vector<std::string>& RemovedLeftovers() const { return leftovers_; }
    // The lock file of the state file `resolved` (links followed).
    static std::string LockPath(const std::string& resolved);

private:
    std::string path_;
    bool existed_ = false;
    std::vector<uint8_t> bytes_;
    std::string poweredOn_;
    std::vector<std::string> leftovers_;
    FileLock lock_;
};

// Whether a command's output file `output` may be written, checked before any work: "-" (standard
// output) always; never the state file (`stateFile`, empty when none) under any of its names, nor
// its lock; otherwise what OutputTarget takes. False with the reason.
bool CheckOutputFile(const std::string& output, const std::string& stateFile, std::string& error);

}  // namespace host
