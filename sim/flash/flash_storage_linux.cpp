// The cells in an anonymous memory file, the window a private (copy-on-write)
// mapping of it: reading the window reads the cells' own pages; a write
// through the window copies that one page for the window alone; the chip's
// own writes go to the file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sim/flash/flash_storage.h"

namespace sim {
namespace {

void Check(bool ok) {
    if (!ok) std::abort();  // a memory file that cannot be read or written: the board has no flash
}

}  // namespace

bool FlashStorage::OpenCellsFile() {
    // Writes to the file count against the process's file-size limit (a tool run under one would be
    // stopped by its own flash): under a limit the cells stay plain memory.
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size_))
        return false;
    const int fd = memfd_create("flash-chip", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* w = ftruncate(fd, size_) == 0 ? mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (w == MAP_FAILED) {
        close(fd);
        return false;
    }
    fd_ = fd;
    window_ = static_cast<uint8_t*>(w);
    return true;
}

void FlashStorage::CloseCellsFile() {
    if (view_ != nullptr) munmap(const_cast<uint8_t*>(view_), size_);
    munmap(window_, size_);
    close(fd_);
}

// The file's own pages, shared with the chip's writes, so the view always shows the cells.
const uint8_t* FlashStorage::FileView() const {
    if (view_ == nullptr) {
        void* v = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
        Check(v != MAP_FAILED);
        view_ = static_cast<const uint8_t*>(v);
    }
    return view_;
}

void FlashStorage::FileRead(uint32_t offset, uint8_t* out, uint32_t count) const {
    while (count != 0) {
        const ssize_t n = pread(fd_, out, count, offset);
        Check(n > 0);
        out += n;
        offset += static_cast<uint32_t>(n);
        count -= static_cast<uint32_t>(n);
    }
}

void FlashStorage::FileWrite(uint32_t offset, const uint8_t* data, uint32_t count) {
    while (count != 0) {
        const ssize_t n = pwrite(fd_, data, count, offset);
        Check(n > 0);
        data += n;
        offset += static_cast<uint32_t>(n);
        count -= static_cast<uint32_t>(n);
    }
}

// Pages copied by writes through the window are dropped and the file's pages show again. The
// kernel's page map tells them apart (a page of the file, or of shared memory, has bit 61 set; a
// private copy has not); the file's own pages stay mapped, so the next reader finds them in place.
void FlashStorage::DropWindowCopies() {
    const long pageSize = sysconf(_SC_PAGESIZE);
    const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (map < 0 || pageSize <= 0) {
        if (map >= 0) close(map);
        Check(madvise(window_, size_, MADV_DONTNEED) == 0);
        return;
    }
    constexpr uint64_t kPresent = 1ull << 63, kFileOrShared = 1ull << 61;
    const uintptr_t firstPage = reinterpret_cast<uintptr_t>(window_) / static_cast<uintptr_t>(pageSize);
    const size_t pages = size_ / static_cast<size_t>(pageSize);
    uint64_t entries[512];
    for (size_t done = 0; done < pages;) {
        const size_t n = std::min(pages - done, sizeof entries / sizeof entries[0]);
        const ssize_t got = pread(map, entries, n * sizeof entries[0], static_cast<off_t>((firstPage + done) * 8));
        if (got != static_cast<ssize_t>(n * sizeof entries[0])) {
            close(map);
            Check(madvise(window_, size_, MADV_DONTNEED) == 0);
            return;
        }
        for (size_t i = 0; i < n; ++i)
            if ((entries[i] & kPresent) && !(entries[i] & kFileOrShared))
                Check(madvise(window_ + (done + i) * static_cast<size_t>(pageSize), static_cast<size_t>(pageSize),
                              MADV_DONTNEED) == 0);
        done += n;
    }
    close(map);
}

// The window's own copies of the pages that hold the range are dropped, whatever put them there.
void FlashStorage::DropWindowPages(uint32_t offset, uint32_t count) {
    if (count == 0) return;
    const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(window_ + offset) / pageSize * pageSize;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(window_ + offset) + count + pageSize - 1) / pageSize * pageSize;
    Check(madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) == 0);
}

}  // namespace sim
