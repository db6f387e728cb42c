// The update module's flags word, bit by bit, as romflash's named options:
// each option sets its bit in the word that --flags gives.
#pragma once
#include <cstdint>

#include "flash/module_state.h"

namespace romflash {

struct UpdateFlag {
    uint32_t bit;
    const char* option;  // "--skip-board-check"
    const char* name;    // "UPD_SKIP_BOARD_CHECK"
    const char* help;
};

inline constexpr UpdateFlag kUpdateFlags[] = {
    {floq::UPD_SKIP_BOARD_CHECK, "--skip-board-check", "UPD_SKIP_BOARD_CHECK",
     "skip the board identity checks (the way back after the boot identity block was lost)"},
    {floq::UPD_FLASH_ALWAYS, "--flash-always", "UPD_FLASH_ALWAYS", "verify with policy byte 4 and write whatever the caller id"},
    {floq::UPD_PARTIAL, "--partial", "UPD_PARTIAL",
     "partial update: leave out the NVRAM erase and every region but the record store (and those the next flags ask for)"},
    {floq::UPD_WRITE_FV_BACKUP, "--write-fv-backup", "UPD_WRITE_FV_BACKUP",
     "write the FV_BACKUP region instead of carrying the record store over"},
    {floq::UPD_CLEAR_NVRAM, "--clear-nvram", "UPD_CLEAR_NVRAM",
     "send the \"ClearNV\" request first, and write the NVRAM regions even in a partial update"},
    {floq::UPD_REPLACE_US_MAIN, "--replace-us-main", "UPD_REPLACE_US_MAIN",
     "no BSA_ carry-over; write FV_US_MAIN even in a partial update"},
    {floq::UPD_SKIP_FV_CHECK, "--skip-fv-check", "UPD_SKIP_FV_CHECK", "skip the region signature check of a partial update"},
    {floq::UPD_SET_FTM_FLAG, "--set-ftm-flag", "UPD_SET_FTM_FLAG",
     "after a successful flash run, set the BIOS variable \"FTMActiveFlag\""},
    {floq::UPD_VALIDATE_ONLY, "--validate-only", "UPD_VALIDATE_ONLY", "validation run only (check sets it; update refuses it)"},
};

}  // namespace romflash
