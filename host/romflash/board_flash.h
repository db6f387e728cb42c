// The board's flash as romflash reads it beside the update module: the chip's
// contents for the comparisons of check, update and verify (read without the
// module, so the faults a command line arms meet only the module's calls),
// and, after the module could not read the boot identity block, a look
// through the driver's own mapping that tells why.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "host/romflash/bios_identity.h"

namespace romflash {

// The whole flash at its offsets (32 MiB), as the chip holds it; nothing when the board has no flash.
std::optional<std::vector<uint8_t>> ReadBoardFlash();

enum class IdentityCause {
    BlockLost,       // the upper half maps, and holds no boot identity block
    FlashUnmapped,   // the driver could not map the upper half
    BlockReadable,   // it maps and holds the block: the module's own mapping failed
};
// Maps the upper half through the driver (MapPhysToLin) and looks for the block.
IdentityCause ProbeIdentityBlock();

}  // namespace romflash
