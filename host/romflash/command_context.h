// What romflash's commands run with: the command line and what was read from
// it, the capsule, the board's state file, the loaded update module, the copy
// of the board's records, and where the output goes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

#include "flash/region_table.h"
#include "host/common/board_state.h"
#include "host/common/fault_plan.h"
#include "host/romflash/command_line.h"
#include "host/romflash/make_capsule.h"
#include "host/romflash/record_backup.h"
#include "host/romflash/update_module.h"
#include "sim/flash/bios_image.h"

namespace romflash {

inline constexpr int kExitOk = 0;
inline constexpr int kExitModuleFailed = 1;
inline constexpr int kExitUsage = host::kExitUsage;

// Any nonzero value asks the module for segment callbacks; the driver hands it back with each.
inline constexpr uintptr_t kCallbackValue = 0x524F4D46;
inline constexpr uint32_t kImageSize = floq::kFlashSize;  // FLOQ_get_bios_image fills a buffer of the whole flash

struct Output {
    bool json = false;
    std::FILE* progress = stdout;  // stderr with --json, so stdout holds one JSON document
    const std::vector<host::FaultPlan>* faults = nullptr;
    std::ostream* text = &std::cout;  // std::cerr where the output file is standard output
};

struct CommandContext {
    explicit CommandContext(const Options& commandLine) : options(commandLine) {}

    const Options& options;
    // Read from the options before a file, the board or the module is touched.
    uint32_t callerId = 0, flags = 0, type = 0;
    CapsuleRecipe recipe;
    std::vector<uint8_t> capsule;  // check, update, verify and info
    sim::image::Signature signature = sim::image::Signature::Valid;

    host::BoardState state;
    std::optional<RecordBackup> backup;  // update, where the board is kept
    UpdateModule module;
    Output out;

    bool Is(Command command) const { return options.command == command; }
};

// The command's exit status; the module loaded for all but make-capsule.
int CheckCommand(CommandContext& context);
int UpdateCommand(CommandContext& context);
int ReadCommand(CommandContext& context);
int PreCheckCommand(CommandContext& context);
int MakeCapsuleCommand(CommandContext& context);
int InfoCommand(CommandContext& context);
int VerifyCommand(CommandContext& context);  // the flash against the capsule; no module call

}  // namespace romflash
