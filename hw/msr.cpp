/*
 * Passes 64-bit register values to and from the driver through local variables.
 */
#include "hw/msr.h"

#include "hw/kesmo.h"

namespace hw {

uint64_t ReadMsr(uint32_t index) {
    uint64_t value = 0;
    KESMO_ReadMSR(index, &value);
    return value;
}

void WriteMsr(uint32_t index, uint64_t value) { KESMO_WriteMSR(index, &value); }

}  // namespace hw
