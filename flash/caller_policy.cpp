/*
 * Decides from the low 16 bits of the caller id, the flags and the run type what a run may do.
 */
#include "flash/caller_policy.h"

#include "flash/module_state.h"

namespace floq {

bool ImageCheckAcceptsCaller(uint32_t id) {
    const uint32_t c = caller16(id);
    return callerHigh(id) == 0x0100 || c == 0x0200 || c == 0x0202 || c == 0x2101 || c == 0x0300;
}

uint8_t VerificationPolicy(uint32_t flags, uint32_t id, bool validationRun) {
    // The flag is tested first, so it overrides caller and run type alike.
    if (flags & UPD_FLASH_ALWAYS) return 4;
    const uint32_t c = caller16(id);
    if (c == 0x0101 || c == 0x0200) return validationRun ? 0 : 2;
    if (c == 0x0300) return validationRun ? 0 : 4;
    if (callerHigh(id) != 0x0100) return validationRun ? 0 : 2;
    return 2;
}

bool RunsUpdateSequence(uint32_t flags, uint32_t id, bool validationRun) {
    if (validationRun || (flags & UPD_FLASH_ALWAYS)) return true;
    const uint32_t c = caller16(id);
    // 0x0101 must be refused here, because the high-byte test below would accept it.
    if (c == 0x0101 || c == 0x0200 || c == 0x0300) return false;
    return callerHigh(id) == 0x0100;
}

}  // namespace floq
