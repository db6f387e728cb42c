// Where things sit in the simulated board's physical address space.
#pragma once
#include <cstdint>

namespace sim {

inline constexpr uint64_t kLegacyBiosBase = 0xE0000;        // RSDP lives in here
inline constexpr uint64_t kLegacyBiosSize = 0x20000;
inline constexpr uint64_t kFirmwareReservedBase = 0x7B000000; // ACPI tables, SMI buffers
inline constexpr uint64_t kFirmwareReservedSize = 0x100000;
inline constexpr uint64_t kPcieWindowBase = 0xC0000000;
inline constexpr uint64_t kPcieBusSize = 0x100000;           // bus 0 only: nothing else is reached
inline constexpr uint64_t kChipsetPrivateBase = 0xE0000000;
inline constexpr uint64_t kChipsetPrivateSize = 0x1000000;
inline constexpr uint64_t kAllocationPoolBase = 0x60000000;  // AllocatePhysMemory hands out blocks from here
inline constexpr uint64_t kAllocationPoolSize = 0x800000;

}  // namespace sim
