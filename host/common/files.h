// The tools' files: read only as regular files, in one sized read; written
// only through a new file of their own beside the target, flushed to the
// disk and renamed over it, so a reader sees the old file or the new one,
// a link planted at a temporary name is never followed, and a failure
// leaves nothing behind.
// An output is written only over a regular file (through a link to one, the
// link staying) or a name not yet used, or to standard output as "-".
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

struct FileBytes {
    std::vector<uint8_t> bytes;
    std::string error;  // empty on success; says what and why
};

// Refuses a directory, FIFO or device, a file larger than maxSize, and one that changes size
// while it is read.
FileBytes ReadRegularFile(const std::string& path, uint64_t maxSize);

// The name that stands for standard output where a tool writes a file.
inline constexpr const char* kStandardOutput = "-";

// The file a name stands for: a link is followed to its target (which may not exist yet).
bool ResolveLinks(const std::string& given, std::string& resolved, std::string& error);

// Where an output named `given` goes: the name, or the regular file a link leads to, when that is
// a regular file or not there yet. A directory, FIFO, device or socket, a link to one, and a link
// that leads nowhere are refused with the reason. "-" is a name here like any other.
bool OutputTarget(const std::string& given, std::string& target, std::string& error);

// Two names for one file: the same device and inode, or, where a file is not there yet, the same
// path once links, "." and ".." are resolved.
bool SameFile(const std::string& a, const std::string& b);

// Writes `bytes` as the file `path`: a new file created exclusively in the same folder (named
// `path` + ".tmp-" and a suffix of its own), with the mode of the file it replaces, flushed,
// then renamed over `path` (over the target where `path` is a link to a regular file). On failure
// the temporary file is removed and `path` is untouched; what OutputTarget refuses is refused.
bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
// The same with the bytes of the pieces one after the other.
bool ReplaceFile(const std::string& path, std::span<const std::span<const uint8_t>> pieces, std::string& error);

// An output of a tool: standard output for "-", else ReplaceFile.
bool WriteOutput(const std::string& given, std::span<const uint8_t> bytes, std::string& error);

// Removes the temporary files ReplaceFile made for `path` that were left by processes that no
// longer run (a program killed while it saved); a file of a live process is never touched.
// Returns the names removed.
std::vector<std::string> RemoveLeftovers(const std::string& path);

// The system's text for an errno value.
std::string SystemReason(int error);

}  // namespace host
