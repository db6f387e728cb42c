#include "host/common/board_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <span>

#include "host/common/files.h"
#include "sim/control.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace host {
namespace {

namespace fs = std::filesystem;

bool Writable(const std::string& path) {
#if defined(_WIN32)
    return _access(path.c_str(), 2) == 0;
#else
    return ::access(path.c_str(), W_OK) == 0;
#endif
}

}  // namespace

bool BoardState::Open(const std::string& given, std::chrono::milliseconds wait, std::string& error) {
    if (!ResolveLinks(given, path_, error)) return false;
    const std::string shown = path_ == given ? given : given + " (a link to " + path_ + ")";
    std::string folder = fs::path(path_).parent_path().string();
    if (folder.empty()) folder = ".";

    struct stat st {};
    existed_ = ::stat(path_.c_str(), &st) == 0;
    if (!existed_ && errno != ENOENT) {
        error = "cannot use the board state " + shown + ": " + SystemReason(errno);
        return false;
    }
    if (existed_) {
        if (!S_ISREG(st.st_mode)) {
            error = "the board state " + shown + " is not a regular file";
            return false;
        }
        // A save renames a new file over one name: the other names would keep the old board, and two
        // programs given two names would each take a lock of their own and save over each other.
        if (st.st_nlink > 1) {
            error = "the board state " + shown + " has " + std::to_string(st.st_nlink) +
                    " names (hard links): a save would replace it under one of them only; keep the board under "
                    "one name (a symbolic link to it is fine)";
            return false;
        }
        // Read-only by its mode even where the user could write it anyway (root): the update it
        // would get must not replace it.
        if (!Writable(path_) || (st.st_mode & 0222) == 0) {
            error = "the board state " + shown + " is read-only: the command would have to replace it";
            return false;
        }
    }
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        error = "cannot keep the board state in " + folder + ": " + SystemReason(errno);
        return false;
    }
    if (!S_ISDIR(dir.st_mode) || !Writable(folder)) {
        error = "cannot write in " + folder + ", where the board state " + shown + " is replaced";
        return false;
    }
    if (!lock_.Acquire(LockPath(path_), wait, error)) return false;
    // Only a holder of the lock saves: a temporary file of this state whose process has gone was
    // left by a program killed while it saved.
    leftovers_ = RemoveLeftovers(path_);
    if (!existed_) {
        // Another program may have made it while we waited.
        existed_ = ::stat(path_.c_str(), &st) == 0;
        if (!existed_) return true;
    }
    FileBytes file = ReadRegularFile(path_, kMaxStateFileSize);
    if (!file.error.empty()) {
        error = file.error;
        lock_.Release();
        return false;
    }
    bytes_ = std::move(file.bytes);
    return true;
}

std::string BoardState::LockPath(const std::string& resolved) { return resolved + ".lock"; }

bool CheckOutputFile(const std::string& output, const std::string& stateFile, std::string& error) {
    if (output == kStandardOutput) return true;
    if (!stateFile.empty()) {
        std::string state;
        if (!ResolveLinks(stateFile, state, error)) return false;
        const std::string also = output == stateFile ? "" : " (--state " + stateFile + ")";
        if (SameFile(output, state)) {
            error = output + " is the board state file" + also +
                    ": writing it would replace the board; give another name";
            return false;
        }
        if (SameFile(output, BoardState::LockPath(state))) {
            error = output + " is the lock file of the board state" + also + "; give another name";
            return false;
        }
    }
    std::string target;
    return OutputTarget(output, target, error);
}

bool BoardState::Load(std::string& error) {
    if (!existed_) return true;
    char reason[256] = "";
    const int r = SimLoadStateBytes(bytes_.data(), static_cast<uint32_t>(bytes_.size()), reason, sizeof reason);
    // The board holds it now; the bytes are not needed again.
    std::vector<uint8_t>().swap(bytes_);
    if (r != 0) {
        error = path_ + " is not a board state this board can take: " + reason;
        return false;
    }
    char names[1024] = "";
    if (SimStateMissingSections(names, sizeof names) != 0)
        poweredOn_ = path_ + " holds no live state of " + names + ": they start as a board just powered on";
    return true;
}

bool BoardState::Save(std::string& error) {
    const SimStatePiece* given = nullptr;
    uint32_t count = 0;
    const int asLoaded = SimStatePieces(&given, &count);
    // The file holds exactly these bytes already (the lock kept everyone else out): nothing to write.
    if (asLoaded == 1 && existed_) return true;
    std::vector<std::span<const uint8_t>> pieces;
    size_t total = 0;
    for (uint32_t i = 0; given != nullptr && i < count; ++i) {
        pieces.emplace_back(given[i].data, given[i].size);
        total += given[i].size;
    }
    if (total == 0) {
        error = "the board gave no state to save";
        return false;
    }
    return ReplaceFile(path_, pieces, error);
}

}  // namespace host
