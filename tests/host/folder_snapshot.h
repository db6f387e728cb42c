// What a folder holds, to compare before and after a run of a tool: every
// entry by name, a regular file by its bytes, a link by its target, anything
// else by its kind.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/host/run_tool.h"

namespace tool_test {

inline std::string EntryKind(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISREG(st.st_mode)) {
        const auto b = Slurp(path);
        const std::string bytes(b.begin(), b.end());
        // A large file (a state, a capsule) by a hash of its bytes, so a failed comparison prints lines,
        // not tens of MiB.
        const std::string content = bytes.size() <= 256 ? "bytes " + bytes
                                                        : "bytes hashed " + std::to_string(std::hash<std::string>{}(bytes));
        return "file of " + std::to_string(b.size()) + " bytes, mode " + std::to_string(st.st_mode & 07777) +
               ", " + std::to_string(st.st_nlink) + " names, " + content;
    }
    if (S_ISDIR(st.st_mode)) return "directory";
    if (S_ISFIFO(st.st_mode)) return "FIFO";
    if (S_ISCHR(st.st_mode)) return "character device " + std::to_string(st.st_rdev);
    if (S_ISBLK(st.st_mode)) return "block device " + std::to_string(st.st_rdev);
    return "socket";
}

// The folder and its subfolders, by path below `dir`.
inline std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> s;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        s[std::filesystem::relative(e.path(), dir).string()] = EntryKind(e.path().string());
    return s;
}

// The arguments with "@" standing for the folder.
inline std::vector<std::string> InFolder(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> out;
    for (std::string a : args) {
        if (size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir);
        out.push_back(a);
    }
    return out;
}

}  // namespace tool_test
