#include "sim/flash/flash_storage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {

FlashStorage::FlashStorage(uint32_t size) : size_(size) {
    if (OpenCellsFile()) return;
    cells_ = static_cast<uint8_t*>(std::calloc(size, 1));
    window_ = static_cast<uint8_t*>(std::calloc(size, 1));
    if (cells_ == nullptr || window_ == nullptr) std::abort();  // the host cannot give a board its flash
}

FlashStorage::~FlashStorage() {
    if (fd_ >= 0) {
        CloseCellsFile();
        return;
    }
    std::free(cells_);
    std::free(window_);
}

void FlashStorage::Read(uint32_t offset, uint8_t* out, uint32_t count) const {
    if (fd_ >= 0) return FileRead(offset, out, count);
    std::memcpy(out, cells_ + offset, count);
}

const uint8_t* FlashStorage::Cells() const { return fd_ >= 0 ? FileView() : cells_; }

void FlashStorage::Write(uint32_t offset, const uint8_t* data, uint32_t count) {
    if (fd_ >= 0) return FileWrite(offset, data, count);
    std::memcpy(cells_ + offset, data, count);
    std::memcpy(window_ + offset, data, count);
}

void FlashStorage::Fill(uint32_t offset, uint32_t count, uint8_t value) {
    uint8_t chunk[4096];
    std::memset(chunk, value, sizeof chunk);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(count - done, sizeof chunk);
        Write(offset + done, chunk, n);
        done += n;
    }
}

uint32_t FlashStorage::WindowDifferences() const {
    uint8_t chunk[65536];
    uint32_t differences = 0;
    for (uint32_t at = 0; at < size_; at += sizeof chunk) {
        const uint32_t n = std::min<uint32_t>(size_ - at, sizeof chunk);
        Read(at, chunk, n);
        for (uint32_t i = 0; i < n; ++i) differences += chunk[i] != window_[at + i];
    }
    return differences;
}

void FlashStorage::ShowCellsAgain() {
    if (fd_ >= 0) return DropWindowCopies();
    std::memcpy(window_, cells_, size_);
}

void FlashStorage::ShowCellsAgain(uint32_t offset, uint32_t count) {
    if (fd_ >= 0) return DropWindowPages(offset, count);
    std::memcpy(window_ + offset, cells_ + offset, count);
}

}  // namespace sim
