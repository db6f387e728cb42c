// Memory-mapped registers by physical address. Each call maps the 4 KiB page
// holding the register, accesses it and unmaps the page. The access must lie
// inside the page (callers use naturally aligned addresses). Result:
// HW_STATUS_SUCCESS, or HW_STATUS_INVALID when the page could not be mapped
// (the output is then left as it was).
#pragma once
#include <cstdint>

#include "hw/kesmo.h"

namespace hw {

uint32_t MmioRead8(KesmoPhysAddr address, uint8_t* out);
uint32_t MmioRead16(KesmoPhysAddr address, uint16_t* out);
uint32_t MmioRead32(KesmoPhysAddr address, uint32_t* out);
uint32_t MmioWrite8(KesmoPhysAddr address, uint32_t value);  // writes the value's low byte

}  // namespace hw
