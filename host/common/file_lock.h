// An exclusive lock between processes, held as a lock file beside the file it
// guards (`path`): taken for a whole command, so two tools on one board state
// take turns instead of saving over each other. The lock file exists only
// while it is held.
#pragma once
#include <chrono>
#include <string>

namespace host {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits up to `wait` for the lock; false with the reason when it is not had.
    bool Acquire(const std::string& path, std::chrono::milliseconds wait, std::string& error);
    void Release();
    bool Held() const { return held_; }

private:
    std::string path_;
    bool held_ = false;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace host
