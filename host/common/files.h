// The tools' files: read only as regular files, in one sized read; written
// only through a new file of their own beside the target, flushed to the
// disk and renamed over it, so a reader sees the old file or the new one,
// a planted link is never followed, and a failure leaves nothing behind.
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

// Writes `bytes` as the file `path`: a new file created exclusively in the same folder (named
// `path` + ".tmp-" and a suffix of its own), with the mode of the file it replaces, flushed,
// then renamed over `path`. On failure the temporary file is removed and `path` is untouched.
bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
// The same with the bytes of the pieces one after the other.
bool ReplaceFile(const std::string& path, std::span<const std::span<const uint8_t>> pieces, std::string& error);

// The system's text for an errno value.
std::string SystemReason(int error);

}  // namespace host
