// The flash chip's cells, and the read-only view of them that the chipset
// decodes at the flash window. The window shows the cells themselves, not a
// copy; a write through it changes only what the window shows (the chipset
// drops it), until the window is shown afresh.
#pragma once
#include <cstdint>

namespace sim {

class FlashStorage {
public:
    explicit FlashStorage(uint32_t size);  // all cells 0 until written
    ~FlashStorage();
    FlashStorage(const FlashStorage&) = delete;
    FlashStorage& operator=(const FlashStorage&) = delete;

    uint32_t Size() const { return size_; }
    // Cell access of the chip itself; offset and count lie inside the part.
    void Read(uint32_t offset, uint8_t* out, uint32_t count) const;
    void Write(uint32_t offset, const uint8_t* data, uint32_t count);
    void Fill(uint32_t offset, uint32_t count, uint8_t value);
    // All the cells, read in place (no copy), valid while the storage lives.
    const uint8_t* Cells() const;

    // The window's bytes, for the memory map.
    uint8_t* Window() { return window_; }
    // Window bytes that differ from the cells (something wrote through the window).
    uint32_t WindowDifferences() const;
    // Drops whatever was written through the window: it shows the cells again.
    void ShowCellsAgain();
    // The same for the bytes of one range only (and, with the memory file, the rest of their pages).
    void ShowCellsAgain(uint32_t offset, uint32_t count);

private:
    // Where the host allows it (Linux, no file-size limit below the part's size), the cells live in
    // a memory file and the window is a copy-on-write mapping of it; otherwise the cells are a block
    // of memory and the window a copy that every write of the chip updates.
    bool OpenCellsFile();
    void CloseCellsFile();
    void FileRead(uint32_t offset, uint8_t* out, uint32_t count) const;
    void FileWrite(uint32_t offset, const uint8_t* data, uint32_t count);
    const uint8_t* FileView() const;
    void DropWindowCopies();
    void DropWindowPages(uint32_t offset, uint32_t count);

    uint32_t size_;
    uint8_t* window_ = nullptr;
    int fd_ = -1;               // the memory file, or -1
    uint8_t* cells_ = nullptr;  // without the file: the cells
    mutable const uint8_t* view_ = nullptr;  // with it: a shared read-only mapping, made when first asked for
};

}  // namespace sim
