// The board's physical address map, as far as the libraries reach it. The
// devices behind the regions fill them in (tables, configuration headers).
#include "sim/chipset/memory_map_device.h"

#include "sim/core/board.h"
#include "sim/chipset/memory_map.h"

namespace sim {
void MemoryMap::Attach(Board& board) {
    PhysMemory& m = board.Memory();
    m.AddRegion("legacy BIOS area", kLegacyBiosBase, kLegacyBiosSize);
    m.AddRegion("firmware reserved", kFirmwareReservedBase, kFirmwareReservedSize);
    // Configuration reads of absent devices return all ones.
    m.AddRegion("PCIe configuration window (bus 0)", kPcieWindowBase, kPcieBusSize, 0xFF);
    m.AddRegion("chipset private registers", kChipsetPrivateBase, kChipsetPrivateSize);
    m.SetAllocationPool(kAllocationPoolBase, kAllocationPoolSize);
    // Every mapping request is a chance for the fault layer's map_failure.
    m.SetMapFaultSource([&board] { return board.Fault(FaultKind::MapFailure); });
}

}  // namespace sim
