// What romflash says about the module's return codes: each code's meaning
// (shown in place of an empty FLOQ_message), and how to get out of the two
// states of the flash that need a person's next step.
#pragma once
#include <cstdint>

namespace romflash {

const char* CodeMeaning(uint32_t code);

// After 0x80001003: what the flash may hold, and how to finish the job.
inline constexpr char kInconsistentWarning[] =
    "The flash may be inconsistent: the update could not verify what it wrote.\n"
    "Do not restart the board before an update has completed successfully. Run the update again; "
    "if it then stops with 0x80000010 (the boot identity block was lost), run it with --flags 0x8.";

// After 0x80000010 from a check or an update.
inline constexpr char kIdentityBlockRecovery[] =
    "The flash holds no boot identity block the module can read, so the board checks cannot be made. "
    "An update with --flags 0x8 (UPD_SKIP_BOARD_CHECK) skips them and writes the block again.";

}  // namespace romflash
