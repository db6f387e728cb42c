/*
 * Supplies the texts that accompany romflash's options in help and completion, and composes the
 * version text from the update module itself. RomflashFacts stores VersionText as a function, not
 * its result, so building the facts loads no module; that happens when the version is asked for.
 */
#include "host/romflash/command_line_facts.h"

#include <cstring>

#include "flash/exports.h"
#include "host/common/plugin_loader.h"
#include "host/romflash/update_module.h"
#include "sim/control.h"

namespace romflash {

namespace {

// A char[4] export of the module, read no further than its size.
std::string ExportedText(const LoadedLibrary& module, const char* name) {
    // The export is the character array itself, so the symbol's address is already the text. Four
    // characters without a NUL are taken whole, and a missing export shows as "?".
    const char* text = static_cast<const char*>(module.Symbol(name));
    return text == nullptr ? "?" : std::string(text, strnlen(text, 4));
}

}  // namespace

std::string VersionText() {
    std::string text = std::string("romflash ") + host::ProjectVersion();
    // Loading the module calls nothing of it; its release is two exported strings.
    LoadedLibrary module;
    // A module that does not load is no failure here: romflash's own version is still given, with
    // the reason on the second line.
    if (!module.Load(ModuleBaseName())) return text + "\nupdate module " + ModuleBaseName() + ": " + module.Error();
    text += "\nupdate module " + module.Path() + " release " + ExportedText(module, "FLOQ_major_version") + "." +
            ExportedText(module, "FLOQ_minor_version");
    // This number comes from a call into the module, and is left out when the function is not
    // exported.
    if (auto version = reinterpret_cast<FloqVersionFn>(module.Symbol("FLOQ_check_bios_sw_version")))
        text += ", interface version " + std::to_string(version());
    return text;
}

host::ToolFacts RomflashFacts(const Options& options) {
    host::ToolFacts f;
    f.name = "romflash";
    f.stateVariable = "ROMFLASH_STATE";
    // The keys repeat the option names registered in command_line.cpp and have to change with
    // them.
    f.placeholders = {{"--board", "NAME"},       {"--state", "FILE"},  {"--lock-wait", "SECONDS"},
                      {"--fault", "KIND[:SKIP[:COUNT]]"}, {"--caller-id", "N"}, {"--flags", "N"},
                      {"--backup", "FILE"},      {"--changed-blocks", "N"}, {"--seed", "S"},
                      {"--bsa-length", "BYTES"}};
    f.exitStatus = {
        {"0", "success"},
        {"1", "the update module returned a failure; verify: the flash does not hold the capsule's image"},
        {"2", "a usage or file error: unknown command or board, a bad number, a capsule that is too short, a "
              "file that cannot be read or written, a module that does not load"},
        {"128+N", "stopped by signal N (SIGINT 130, SIGTERM 143, SIGHUP 129), the state not saved"},
    };
    f.environment = {{"ROMFLASH_STATE", "the state file when --state is not given (--state wins)"}};
    // FILE and CAPSULE are operands of the commands, listed beside the options because their
    // values are file names too.
    f.fileValues = {"--state", "--backup", "FILE", "CAPSULE"};
    std::vector<std::string> boards;
    // Board names are asked of the simulator, so its list and the words offered for --board stay
    // in step.
    for (uint32_t i = 0; i < SimBoardCount(); ++i) boards.push_back(SimBoardNameAt(i));
    // The fault kinds are read from the Options passed in, so these must be set up before this
    // call.
    std::vector<std::string> kinds(options.common.faultKinds.begin(), options.common.faultKinds.end());
    f.valueWords = {{"--board", boards}, {"--fault", kinds}};
    f.version = VersionText;
    return f;
}

}  // namespace romflash
