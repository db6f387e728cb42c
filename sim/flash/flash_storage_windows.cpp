// Under Windows (the simulated KESMO.dll, run by tests under Wine) the cells
// are plain memory and the window a copy of them.
#include "sim/flash/flash_storage.h"

namespace sim {

bool FlashStorage::OpenCellsFile() { return false; }
void FlashStorage::CloseCellsFile() {}
void FlashStorage::FileRead(uint32_t, uint8_t*, uint32_t) const {}
void FlashStorage::FileWrite(uint32_t, const uint8_t*, uint32_t) {}
void FlashStorage::DropWindowCopies() {}
void FlashStorage::DropWindowPages(uint32_t, uint32_t) {}
const uint8_t* FlashStorage::FileView() const { return nullptr; }

}  // namespace sim
