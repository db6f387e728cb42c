/*
 * Holds a lock between processes by means of a file that exists while the lock is held. Acquire
 * tries at once and then polls until it has the lock, a stop signal arrives, the deadline passes
 * or the system reports another error. Windows relies on an exclusive open and deletion on close;
 * elsewhere flock guards the file and Release removes its name.
 */
#include "host/common/file_lock.h"

#include <cerrno>
#include <cstdio>
#include <thread>

#include "host/common/files.h"
#include "host/common/stop_signals.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace host {
namespace {
// The pause between attempts, and so roughly the longest delay before a stop signal or a freed
// lock is noticed.
constexpr auto kPoll = std::chrono::milliseconds(20);

// A tool asked to stop gives up waiting at once.
bool Stopped(const std::string& path, std::string& error) {
    if (StopSignal() == 0) return false;
    error = "stopped by " + SignalName(StopSignal()) + " while waiting for " + path;
    return true;
}

std::string Busy(const std::string& path, std::chrono::milliseconds wait) {
    char waited[32];
    // Milliseconds become seconds with one decimal: 1500 gives "1.5".
    std::snprintf(waited, sizeof waited, "%.1f", static_cast<double>(wait.count()) / 1000.0);
    return "the board state is in use by another program, which holds " + path + " (waited " + waited + " s)";
}
}  // namespace

#if defined(_WIN32)

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait, std::string& error) {
    // An object holds one lock at most, so an earlier one is let go before the new one is tried.
    Release();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Opened without sharing: a second opener fails until the holder closes (and so deletes) it.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            path_ = path;
            held_ = true;
            return true;
        }
        const DWORD e = GetLastError();
        // A file that is being deleted can answer with access denied, so that error is waited out
        // like a sharing violation.
        if (e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED) {
            error = "cannot create the lock file " + path + " (error " + std::to_string(e) + ")";
            return false;
        }
        if (Stopped(path, error)) return false;
        // Tested after the attempt, so a wait of zero still tries once.
        if (std::chrono::steady_clock::now() >= deadline) {
            error = Busy(path, wait);
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void FileLock::Release() {
    if (!held_) return;
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    held_ = false;
}

#else

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait, std::string& error) {
    Release();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // O_NOFOLLOW refuses a symbolic link in the lock's place. O_CLOEXEC keeps the descriptor
        // out of programs started by exec, where a surviving copy would keep the lock held.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = "cannot create the lock file " + path + ": " + SystemReason(errno);
            return false;
        }
        // Non-blocking, so the loop can still notice a stop signal and the deadline.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us removes the file as it lets go: the lock counts only on the file
            // that still has the name.
            struct stat held {}, named {};
            // Without this test two programs could both hold the lock: B opens the file, A unlinks
            // and closes it, B locks the nameless file, and C creates and locks a new one under
            // the same name.
            if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                fd_ = fd;
                path_ = path;
                held_ = true;
                return true;
            }
            ::close(fd);
            // The lock was on a file that has lost its name; a new attempt opens whatever has the
            // name now, without a pause.
            continue;
        }
        // Saved first, because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        if (e != EWOULDBLOCK && e != EINTR) {
            error = "cannot lock " + path + ": " + SystemReason(e);
            return false;
        }
        if (Stopped(path, error)) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            error = Busy(path, wait);
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void FileLock::Release() {
    // The name is removed while the lock is still held. Closing first would let another program
    // lock the file and then lose its name to our unlink.
    if (!held_) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    held_ = false;
}

#endif

}  // namespace host
