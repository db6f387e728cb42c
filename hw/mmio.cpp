#include "hw/mmio.h"

#include <cstring>

#include "hw/hw_status.h"

namespace hw {

namespace {

constexpr uint32_t kPageSize = 0x1000;
constexpr KesmoPhysAddr kPageMask = kPageSize - 1;

// Maps the page holding `address`, runs `access` on the register's bytes, unmaps.
template <class Access>
uint32_t WithRegister(KesmoPhysAddr address, size_t width, Access access) {
    const uint32_t offset = static_cast<uint32_t>(address & kPageMask);
    if (offset + width > kPageSize) return HW_STATUS_INVALID;  // would straddle the page
    KesmoHandle handle = 0;
    uint8_t* page = MapPhysToLin(address & ~kPageMask, kPageSize, &handle);
    if (page == nullptr) return HW_STATUS_INVALID;
    access(page + offset);
    UnmapPhysicalMemory(handle, page);
    return HW_STATUS_SUCCESS;
}

// A register is read in one access of its width (registers may not tolerate
// split reads); an unaligned one, which no caller uses, byte by byte.
template <class T>
uint32_t Read(KesmoPhysAddr address, T* out) {
    return WithRegister(address, sizeof(T), [out](const uint8_t* reg) {
        if (reinterpret_cast<uintptr_t>(reg) % sizeof(T) == 0) {
            *out = *reinterpret_cast<const volatile T*>(reg);
            return;
        }
        uint8_t raw[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<const volatile uint8_t*>(reg)[i];
        T value;
        std::memcpy(&value, raw, sizeof(T));
        *out = value;
    });
}

}  // namespace

uint32_t MmioRead8(KesmoPhysAddr address, uint8_t* out) { return Read(address, out); }
uint32_t MmioRead16(KesmoPhysAddr address, uint16_t* out) { return Read(address, out); }
uint32_t MmioRead32(KesmoPhysAddr address, uint32_t* out) { return Read(address, out); }

uint32_t MmioWrite8(KesmoPhysAddr address, uint32_t value) {
    return WithRegister(address, 1, [value](uint8_t* reg) {
        *static_cast<volatile uint8_t*>(reg) = static_cast<uint8_t>(value);
    });
}

}  // namespace hw
