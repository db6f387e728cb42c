/*
 * Reads whole files and replaces them so that a reader of the name finds either the old content or
 * the new. WriteOutput sends bytes to standard output or on to ReplaceFile, which resolves the
 * name through OutputTarget and ResolveLinks, fills a temporary file beside the target and renames
 * it over. RemoveLeftovers recognises those temporary names and deletes the ones whose process has
 * gone, so both must agree on the name's form. ReadRegularFile takes a file completely or not at
 * all. Failures come back as text for the user.
 */
#include "host/common/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <process.h>
#include <windows.h>
#undef ReplaceFile  // the system's macro for ReplaceFileA; ours is host::ReplaceFile
#else
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace host {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr int kReadFlags = O_RDONLY | O_BINARY;
// O_EXCL makes the open fail on a name already in use, so a temporary file of another run is not
// overwritten.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
int Sync(int fd) { return _commit(fd); }
int ProcessId() { return _getpid(); }
// Doubt counts as running: a process that cannot be opened for another reason, or whose exit code
// cannot be read, keeps its files.
bool ProcessGone(uint32_t pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (h == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) == 0 || code == STILL_ACTIVE;
    CloseHandle(h);
    return !running;
}
#else
// Non-blocking, so that opening a FIFO does not wait for a writer before fstat can refuse it.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// O_EXCL makes the open fail on a name in use, which ReplaceFile answers with another name.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
int Sync(int fd) { return fsync(fd); }
int ProcessId() { return static_cast<int>(getpid()); }
// Only "no such process" counts: a process we may not signal is still one.
bool ProcessGone(uint32_t pid) {
    // Signal 0 only asks whether the process exists. The range matters: 0 would address our own
    // process group, and a larger value would turn negative as a pid_t and mean a group as well.
    return pid > 0 && pid <= 0x7FFFFFFF && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
#endif

constexpr size_t kChunk = 1u << 24;  // one read or write call moves at most this much

// Called for a mode that is not a regular file; it gives the noun for the error text.
const char* KindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "a directory";
#if !defined(_WIN32)
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
#endif
    if (S_ISCHR(mode)) return "a character device";
    return "not a regular file";
}

// The process id in a temporary file's suffix ("<pid>-<n>", digits only), or nothing.
bool TempSuffixPid(const std::string& suffix, uint32_t& pid) {
    const size_t dash = suffix.find('-');
    // Both numbers must be present, and the first has at most ten digits, so v cannot overflow its
    // 64 bits. "1234-567" passes with the dash at 4; "-567" and "1234-" do not.
    if (dash == 0 || dash == std::string::npos || dash > 10 || dash + 1 == suffix.size()) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = suffix[i];
        if (i == dash) continue;
        // A second dash ends up here too and is refused.
        if (c < '0' || c > '9') return false;
        if (i < dash) v = v * 10 + static_cast<unsigned>(c - '0');
    }
    // Ten digits can still exceed 32 bits; a truncated value would name some other process.
    if (v > 0xFFFFFFFFu) return false;
    pid = static_cast<uint32_t>(v);
    return true;
}

std::string Mib(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Room for a file of `size` bytes. A large buffer is asked to take huge pages before it is first
// touched: a 32 MiB file then costs a few dozen page faults instead of eight thousand.
void MakeRoom(std::vector<uint8_t>& bytes, size_t size) {
#if !defined(_WIN32) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = 2u << 20;
    if (size >= 2 * kHuge) {
        // Reserving allocates without writing to the elements, so the advice comes before resize
        // fills the buffer with zeros.
        bytes.reserve(size);
        // Rounds the start up and the end down to 2 MiB, so that only whole huge pages inside the
        // buffer are advised. A 32 MiB buffer that starts 4 KiB past a boundary gets 15 of them.
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(bytes.data()) + kHuge - 1) & ~(kHuge - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes.data()) + size) & ~(kHuge - 1);
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
    }
#endif
    // After the reserve above this does not reallocate, so the advised range remains the one in
    // use.
    bytes.resize(size);
}

}  // namespace

std::string SystemReason(int error) { return std::strerror(error); }

// Follows the links one at a time rather than through a canonical path, so a name that does not
// exist yet still resolves, to itself or to the missing target of the last link.
bool ResolveLinks(const std::string& given, std::string& resolved, std::string& error) {
    std::error_code ec;
    fs::path p = given;
    // The limit ends a circle of links, which would otherwise be followed for ever.
    for (int depth = 0; depth < 40; ++depth) {
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            resolved = p.string();
            return true;
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            error = "cannot follow the link " + p.string() + ": " + ec.message();
            return false;
        }
        // A relative target counts from the folder of the link, not from the working directory:
        // "a/link" to "b" gives "a/b".
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    error = "cannot follow the link " + given + ": too many levels of links";
    return false;
}

bool OutputTarget(const std::string& given, std::string& target, std::string& error) {
    if (!ResolveLinks(given, target, error)) return false;
    const bool linked = target != given;
    const std::string named = linked ? given + " is a link to " + target + ", which" : given;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        // A name not used yet is a new file; where the folder is missing, the write says so.
        if (!linked) return true;
        // A link to a missing file is refused, while a plain missing name is accepted above as a
        // new file.
        error = named + (errno == ENOENT ? " does not exist" : ": " + SystemReason(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = named + " is " + KindOf(st.st_mode) + ", not a file to write";
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the existing files themselves, so hard links and links to folders count as the same
    // file. It cannot succeed when a name is missing, as a lock file's may be, and the paths are
    // compared below instead.
    if (fs::equivalent(a, b, ec)) return true;
    std::string resolvedA, resolvedB, error;
    if (!ResolveLinks(a, resolvedA, error) || !ResolveLinks(b, resolvedB, error)) return false;
    std::error_code ecA, ecB;
    // The weak form accepts trailing parts that do not exist; making the path absolute first lets
    // a relative and a full spelling compare equal.
    const fs::path canonicalA = fs::weakly_canonical(fs::absolute(resolvedA, ecA), ecA);
    const fs::path canonicalB = fs::weakly_canonical(fs::absolute(resolvedB, ecB), ecB);
    return !ecA && !ecB && canonicalA == canonicalB;
}

bool WriteOutput(const std::string& given, std::span<const uint8_t> bytes, std::string& error) {
    if (given != kStandardOutput) return ReplaceFile(given, bytes, error);
    // The write below bypasses both stream buffers, so text printed earlier must leave them first
    // or it would appear after these bytes.
    std::cout.flush();
    std::fflush(stdout);
#if defined(_WIN32)
    // In text mode Windows would turn line feed bytes into two characters and corrupt binary
    // output.
    _setmode(1, _O_BINARY);
#endif
    for (size_t done = 0; done < bytes.size();) {
        const size_t want = bytes.size() - done < kChunk ? bytes.size() - done : kChunk;
        const auto n = ::write(1, bytes.data() + done, static_cast<unsigned>(want));
        // An interrupted call wrote nothing, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A result of zero also ends the loop as an I/O error; otherwise it could repeat without
        // progress.
        if (n <= 0) {
            error = "cannot write to standard output: " + SystemReason(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Call it only while holding whatever keeps other writers off this path. Removes regular files
// named "<name>.tmp-<pid>-<n>" and returns those it really deleted; an error while listing the
// folder ends the search quietly.
std::vector<std::string> RemoveLeftovers(const std::string& path) {
    std::vector<std::string> removed;
    const fs::path named(path);
    const std::string prefix = named.filename().string() + ".tmp-";
    const fs::path folder = named.parent_path().empty() ? fs::path(".") : named.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        uint32_t pid = 0;
        if (name.compare(0, prefix.size(), prefix) != 0 || !TempSuffixPid(name.substr(prefix.size()), pid)) continue;
        // A live process may still be writing its file, so that one stays.
        if (!ProcessGone(pid)) continue;
        std::error_code kind;
        // The status is that of the entry itself, so a symbolic link with a fitting name is left
        // alone.
        if (!fs::is_regular_file(fs::symlink_status(it->path(), kind))) continue;
        if (fs::remove(it->path(), kind)) removed.push_back(it->path().string());
    }
    return removed;
}

FileBytes ReadRegularFile(const std::string& path, uint64_t maxSize) {
    FileBytes r;
    // Clears the partial content before returning, so a result with an error never carries bytes.
    const auto fail = [&r](std::string why) {
        r.bytes.clear();
        r.error = std::move(why);
        return std::move(r);
    };
    // The name first: an open of a directory fails on Windows with a reason that names nothing.
    struct stat byName {};
    if (::stat(path.c_str(), &byName) == 0 && !S_ISREG(byName.st_mode))
        return fail(path + " is " + KindOf(byName.st_mode) + ", not a file");
    const int fd = ::open(path.c_str(), kReadFlags);
    if (fd < 0) return fail("cannot open " + path + ": " + SystemReason(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail("cannot read " + path + ": " + SystemReason(e));
    }
    // Asked again of the open descriptor, because the name may have come to mean something else
    // since the check before the open.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(path + " is " + KindOf(st.st_mode) + ", not a file");
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // Checked before memory is taken, so an oversized file costs no allocation.
    if (size > maxSize) {
        ::close(fd);
        return fail(path + " holds " + std::to_string(size) + " bytes, more than the " + Mib(maxSize) +
                    " such a file can have");
    }
    MakeRoom(r.bytes, static_cast<size_t>(size));
    size_t done = 0;
    while (done < r.bytes.size()) {
        const size_t want = r.bytes.size() - done < kChunk ? r.bytes.size() - done : kChunk;
        const auto n = ::read(fd, r.bytes.data() + done, static_cast<unsigned>(want));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail("cannot read " + path + ": " + SystemReason(e));
        }
        // The file ended before its stated size; the comparison after the loop turns this into an
        // error.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    // Fewer bytes than its size, more than its size, or another size afterwards: it changed.
    uint8_t extra;
    // When all expected bytes have arrived, one more read shows whether the file has grown.
    const auto more = done == r.bytes.size() ? ::read(fd, &extra, 1) : 0;
    struct stat after {};
    const bool statted = ::fstat(fd, &after) == 0;
    ::close(fd);
    if (done != r.bytes.size() || more > 0 || !statted || after.st_size != st.st_size)
        return fail(path + " changed size while it was read (" + std::to_string(size) + " bytes when opened" +
                    (statted ? ", " + std::to_string(static_cast<uint64_t>(after.st_size)) + " after" : "") +
                    "); nothing was taken from it");
    return r;
}

bool ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    const std::span<const uint8_t> whole[] = {bytes};
    return ReplaceFile(path, whole, error);
}

bool ReplaceFile(const std::string& given, std::span<const std::span<const uint8_t>> pieces, std::string& error) {
    // The file itself is replaced, never a link to it, a device or a FIFO.
    std::string path;
    // From here on path is the link's target, so the link survives and the temporary file lands in
    // the target's folder, where a rename stays within one directory.
    if (!OutputTarget(given, path, error)) return false;
    // Keep the mode of the file replaced (a state kept private stays private).
    unsigned mode = 0666;
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0) {
        mode = static_cast<unsigned>(target.st_mode) & 07777;
    } else {
#if !defined(_WIN32)
        // A new file gets what the user's mask allows, as one made by open() would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // fchmod ignores the mask, so it is applied by hand: 0666 with a mask of 022 gives 0644.
        mode &= ~static_cast<unsigned>(mask);
#endif
    }
    // The process id is mixed in so that programs started together draw different numbers even if
    // the random device repeats itself.
    std::mt19937 rng(static_cast<uint32_t>(std::random_device{}()) ^ static_cast<uint32_t>(ProcessId()));
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // RemoveLeftovers parses this form; a change here must be made in TempSuffixPid too.
        temp = path + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(rng() % 1000000);
        // Created for the owner alone; the final mode is set before any content is written.
        fd = ::open(temp.c_str(), kCreateFlags, 0600);
        // Only a name already taken is worth another number; other errors would come again.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + SystemReason(errno);
        return false;
    }
    // Keeps the first error. Once it is set, the remaining writes, the sync and the rename are
    // skipped, but the descriptor is still closed.
    int failure = 0;
#if !defined(_WIN32)
    if (::fchmod(fd, mode) != 0) failure = errno;
#endif
    for (const auto& bytes : pieces)
        for (size_t done = 0; failure == 0 && done < bytes.size();) {
            const size_t want = bytes.size() - done < kChunk ? bytes.size() - done : kChunk;
            const auto n = ::write(fd, bytes.data() + done, static_cast<unsigned>(want));
            if (n < 0 && errno == EINTR) continue;
            // A write that takes no bytes and gives no error is reported as a full disk.
            if (n <= 0) failure = n < 0 ? errno : ENOSPC;
            else done += static_cast<size_t>(n);
        }
    // The data must be on the disk before the rename, or a power failure could leave the name on
    // an empty or partial file.
    if (failure == 0 && Sync(fd) != 0) failure = errno;
    // Closing can report a delayed write error, which must also stop the rename.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    std::error_code ec;
    if (failure == 0) {
        std::filesystem::rename(temp, path, ec);
        if (ec) {
            std::filesystem::remove(temp, ec);
            error = "cannot replace " + path + ": " + ec.message();
            return false;
        }
#if defined(_WIN32)
        (void)mode;
#else
        // The rename itself reaches the disk with the folder's entry.
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The new content is already in place, so a folder that cannot be opened does not turn the
        // result into a failure.
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
#endif
        return true;
    }
    // The target has not been touched at this point; only the unfinished temporary file goes.
    std::filesystem::remove(temp, ec);
    error = "cannot write " + path + ": " + SystemReason(failure);
    return false;
}

}  // namespace host
