// What romflash says about the module's return codes: each code's meaning
// (shown in place of an empty FLOQ_message), and how to get out of the
// states of the flash that need a person's next step.
#pragma once
#include <cstdint>

#include "host/romflash/board_flash.h"

namespace romflash {

const char* CodeMeaning(uint32_t code);

// After 0x80001003: what the flash may hold, and how to finish the job.
inline constexpr char kInconsistentWarning[] =
    "The flash may be inconsistent: the update could not verify what it wrote.\n"
    "Do not restart the board before an update has completed successfully. Run the update again; "
    "if it then stops with 0x80000010 (the boot identity block was lost), run it with --flags 0x8.";

// After 0x80000010, by what romflash found when it mapped the flash itself; `reading`: after read.
const char* IdentityBlockAdvice(IdentityCause cause, bool reading);
// "identity block lost", "flash not mapped", "identity block readable"
const char* IdentityCauseName(IdentityCause cause);

}  // namespace romflash
