// romflash: an updater for the update module on the simulated board. It loads
// the module as an updater does, checks and writes capsules, reads the
// current image, asks the platform pre-checks, and makes capsules to try.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "flash/module_state.h"
#include "host/common/board_reboot.h"
#include "host/common/files.h"
#include "host/common/numbers.h"
#include "host/common/stop_signals.h"
#include "host/romflash/capsule_file.h"
#include "host/romflash/command_context.h"
#include "host/romflash/command_line.h"
#include "sim/control.h"

using namespace romflash;

namespace {

constexpr uint32_t kInterfaceVersion = 4;  // FLOQ_check_bios_sw_version of the modules romflash knows

int Usage(const std::string& text) {
    std::cerr << "romflash: " << text << "\n";
    return kExitUsage;
}

int Bad(const std::string& what, const std::string& text) {
    return Usage("\"" + text + "\" is not a " + what + " (numbers are decimal or 0x hex)");
}

// Asked to stop (SIGINT, SIGTERM, SIGHUP): the board state is not saved.
int Stopped(const std::string& stateFile, bool updated = false) {
    std::cerr << "romflash: stopped by " << host::SignalName(host::StopSignal());
    if (!stateFile.empty())
        std::cerr << "; " << stateFile << " holds the board as it was before this command"
                  << (updated ? ": the flash this update wrote is not in it" : "");
    std::cerr << "\n";
    return host::StoppedExitCode(host::StopSignal());
}

// make-capsule's numbers, into the recipe.
std::optional<int> ReadRecipe(const Options& o, CapsuleRecipe& recipe) {
    if (!host::ParseU32(o.changedText, recipe.changedBlocks)) return Bad("block count", o.changedText);
    if (!host::ParseU32(o.seedText, recipe.seed)) return Bad("32-bit seed", o.seedText);
    if (!o.bsaText.empty()) {
        uint32_t bsaLength = 0;
        if (!host::ParseU32(o.bsaText, bsaLength)) return Bad("BSA_ length", o.bsaText);
        recipe.bsaLength = bsaLength;
    }
    recipe.withSicf = !o.noSicf;
    return std::nullopt;
}

// The common options, the numbers, the backup's path and the board's name.
std::optional<int> ReadOptions(Options& o, CommandContext& context) {
    if (std::string error; !host::CheckCommonOptions(o.common, error)) return Usage(error);
    if (!host::ParseU32(o.callerIdText, context.callerId)) return Bad("32-bit caller id", o.callerIdText);
    if (!host::ParseU32(o.flagsText, context.flags)) return Bad("32-bit flags word", o.flagsText);
    context.flags |= o.namedFlags;
    if (context.Is(Command::Update) && (context.flags & floq::UPD_VALIDATE_ONLY))
        return Usage("the flags have the validate-only bit 0x80000000, with which update would write nothing; use "
                     "check to validate a capsule");
    if (context.Is(Command::PreCheck) && !host::ParseU32(o.typeText, context.type))
        return Bad("pre-check type", o.typeText);
    if (o.backupGiven)
        if (auto problem = BackupPathProblem(o.backupPath, {o.common.stateFile, o.capsulePath})) return Usage(*problem);
    if (context.Is(Command::MakeCapsule))
        if (const auto exit = ReadRecipe(o, context.recipe)) return exit;
    bool knownBoard = false;
    for (uint32_t i = 0; i < SimBoardCount(); ++i) knownBoard = knownBoard || o.common.board == SimBoardNameAt(i);
    if (!knownBoard) {
        std::cerr << "romflash: unknown board \"" << o.common.board << "\"; boards:\n" << host::BoardList();
        return kExitUsage;
    }
    return std::nullopt;
}

bool WritesFile(const CommandContext& context) {
    return context.Is(Command::Read) || context.Is(Command::MakeCapsule);
}

// The output file checked and the capsule read and judged, before the board or the module is touched.
std::optional<int> ReadFiles(CommandContext& context) {
    const Options& o = context.options;
    // An output that would replace the state, a device or a FIFO is refused before anything is done.
    if (std::string error; WritesFile(context) && !host::CheckOutputFile(o.outPath, o.common.stateFile, error))
        return Usage(error + "; nothing was done");
    if (context.Is(Command::Check) || context.Is(Command::Update) || context.Is(Command::Verify) ||
        (context.Is(Command::Info) && !o.capsulePath.empty())) {
        FileResult file = ReadCapsuleFile(o.capsulePath);
        if (!file.error.empty()) return Usage(file.error + "; nothing was done");
        context.capsule = std::move(file.bytes);
        context.signature = sim::image::CheckSignature(context.capsule.data(), context.capsule.size());
    }
    return std::nullopt;
}

// The state is checked, locked for the whole command and read before the board takes it.
std::optional<int> PrepareBoard(CommandContext& context) {
    const host::CommonOptions& common = context.options.common;
    host::BoardState& state = context.state;
    if (std::string error; !common.stateFile.empty() && !state.Open(common.stateFile, common.lockWait, error))
        return host::StopSignal() ? Stopped(common.stateFile) : Usage(error + "; nothing was done");
    for (const std::string& removed : state.RemovedLeftovers())
        std::cerr << "romflash: removed " << removed << ", left by a program that no longer runs\n";
    if (SimSelectBoard(common.board.c_str()) != 0) return Usage("cannot build board \"" + common.board + "\"");
    if (std::string error; !common.stateFile.empty() && !state.Load(error))
        return Usage(error + "; nothing was done, and the file is left as it is");
    if (!state.PoweredOnNote().empty()) std::cerr << "romflash: " << state.PoweredOnNote() << "\n";
    host::ArmFaults(common.faults);
    if (host::StopSignal()) return Stopped(common.stateFile);
    return std::nullopt;
}

void PrepareOutput(CommandContext& context) {
    const Options& o = context.options;
    context.out.json = o.common.json;
    context.out.progress = o.common.json ? stderr : stdout;
    context.out.faults = &o.common.faults;
    if (WritesFile(context) && o.outPath == host::kStandardOutput) context.out.text = &std::cerr;  // stdout holds the file
}

// The board's records are kept where the board is kept, unless told otherwise.
void PrepareBackup(CommandContext& context) {
    const Options& o = context.options;
    const std::string keptAt = o.backupGiven               ? o.backupPath
                               : o.common.stateFile.empty() ? std::string()
                                                            : RecordCopyBeside(context.state.Path());
    if (!keptAt.empty()) context.backup.emplace(keptAt, o.common.stateFile.empty() || !context.state.Existed());
}

// A capsule the module refused may be one signed as the simulated BIOS no longer signs.
void AdviseSignature(const CommandContext& context) {
    if (context.signature == sim::image::Signature::EarlierBuild)
        std::cerr << "romflash: the capsule is signed as earlier builds of the simulated BIOS signed, which this "
                     "BIOS refuses; make it again with make-capsule\n";
    else if (context.signature == sim::image::Signature::Invalid)
        std::cerr << "romflash: the capsule's signature does not match its contents\n";
}

// The update module loaded, and its interface version checked.
std::optional<int> LoadModule(CommandContext& context) {
    UpdateModule& module = context.module;
    if (!module.Load()) return Usage(module.Error());
    if (const uint32_t version = module.checkSwVersion(); version != kInterfaceVersion)
        return Usage(module.Path() + " has interface version " + std::to_string(version) + ", romflash knows " +
                     std::to_string(kInterfaceVersion));
    return std::nullopt;
}

// A command of the loaded module, which is unloaded after it.
int RunModuleCommand(CommandContext& context) {
    int exitCode = kExitOk;
    switch (context.options.command) {
        case Command::Check: exitCode = CheckCommand(context); break;
        case Command::Update:
            PrepareBackup(context);
            exitCode = UpdateCommand(context);
            break;
        case Command::Read: exitCode = ReadCommand(context); break;
        case Command::PreCheck: exitCode = PreCheckCommand(context); break;
        case Command::Info: exitCode = InfoCommand(context); break;
        case Command::MakeCapsule:
        case Command::Verify:
        case Command::Reboot: break;
    }
    if (exitCode == kExitModuleFailed) AdviseSignature(context);
    context.module.Unload();
    return exitCode;
}

// The board saved and the records' copy committed, unless the command was stopped.
int EndCommand(CommandContext& context, int exitCode) {
    const Options& o = context.options;
    std::cout.flush();
    const bool updated = context.Is(Command::Update);
    if (host::StopSignal()) return Stopped(o.common.stateFile, updated);
    if (std::string error; !o.common.stateFile.empty() && !context.state.Save(error)) {
        std::cerr << "romflash: cannot save the board state: " << error << "\nromflash: " << context.state.Path()
                  << " still holds the board as it was before this command"
                  << (updated ? ": the flash this update wrote is not in it" : "") << "\n";
        return kExitUsage;
    }
    if (std::string error; context.backup && !context.backup->Commit(error)) {
        std::cerr << "romflash: " << error << "\n";
        return kExitUsage;
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    host::CatchStopSignals();
    Options options;
    if (const auto exit = romflash::ParseCommandLine(argc, argv, options)) return *exit;
    CommandContext context(options);
    // Every usage error is found before a file, the board or the module is touched.
    if (const auto exit = ReadOptions(options, context)) return *exit;
    if (const auto exit = ReadFiles(context)) return *exit;
    if (context.Is(Command::Reboot) && options.common.stateFile.empty())
        return Usage(host::NothingToReboot("romflash"));
    if (const auto exit = PrepareBoard(context)) return *exit;
    if (context.Is(Command::Reboot)) return host::RebootBoard("romflash", context.state, options.common.json);
    PrepareOutput(context);
    if (context.Is(Command::MakeCapsule)) return EndCommand(context, MakeCapsuleCommand(context));
    if (context.Is(Command::Verify)) return EndCommand(context, VerifyCommand(context));
    if (const auto exit = LoadModule(context)) return *exit;
    return EndCommand(context, RunModuleCommand(context));
}
