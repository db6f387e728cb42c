// tunectl: a host for the tuning plug-in on the simulated board. It loads the
// plug-in as a host application does and describes, reads and writes the
// items the plug-in registered.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "host/common/board_reboot.h"
#include "host/common/fault_plan.h"
#include "host/common/files.h"
#include "host/common/numbers.h"
#include "host/common/stop_signals.h"
#include "host/tunectl/command_line.h"
#include "host/tunectl/item_commands.h"
#include "host/tunectl/run_notice.h"
#include "host/tunectl/serve_command.h"
#include "host/tunectl/settings_profile.h"
#include "host/tunectl/tool_context.h"
#include "sim/control.h"

namespace {

// Goes to stderr so that JSON on stdout stays parseable.
void PrintTrace() {
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) std::fputs(SimTraceLine(i), stderr);
}

// Keyed by fault name, so a name that occurs twice keeps the last count.
nlohmann::ordered_json FaultsJson(const std::vector<host::FaultPlan>& faults) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [name, n] : host::FaultsInjected(faults)) j[name] = n;
    return j;
}

// Returns the exit code so that a caller can report and leave in one statement.
int Usage(const std::string& text) {
    std::cerr << "tunectl: " << text << "\n";
    return kExitUsage;
}

// Asked to stop (SIGINT, SIGTERM, SIGHUP) outside a watch: the board state is not saved.
int Stopped(const std::string& stateFile) {
    std::cerr << "tunectl: stopped by " << host::SignalName(host::StopSignal());
    if (!stateFile.empty()) std::cerr << "; " << stateFile << " holds the board as it was before this command";
    std::cerr << "\n";
    return host::StoppedExitCode(host::StopSignal());
}

// The common options and the board's name.
std::optional<int> CheckOptions(TunectlOptions& options) {
    host::CommonOptions& common = options.common;
    if (std::string error; !host::CheckCommonOptions(common, error)) return Usage(error);
    bool knownBoard = false;
    for (uint32_t i = 0; i < SimBoardCount(); ++i) knownBoard = knownBoard || common.board == SimBoardNameAt(i);
    if (!knownBoard) {
        std::cerr << "tunectl: unknown board \"" << common.board << "\"; boards:\n" << host::BoardList();
        return kExitUsage;
    }
    return std::nullopt;
}

// The commands' operands, the sensor settings, the watch and the profile's file.
std::optional<int> ReadOperands(ToolContext& context) {
    const TunectlOptions& o = context.options;
    // Item ids, names and values are read once the plug-in is loaded: names and labels are its own.
    for (const std::string& text : o.sensorTexts) {
        SensorSetting setting;
        if (std::string error; !ParseSensorSetting(text, setting, error)) return Usage(error);
        context.sensorSettings.push_back(setting);
    }
    if (context.Is(TunectlCommand::Sensors)) {
        if (std::string error; !ParseWatchPlan(o.watchText, o.samplesText, context.watch, error)) return Usage(error);
    } else if (!o.watchText.empty() || !o.samplesText.empty()) {
        return Usage("--watch and --samples belong to the sensors command");
    }
    if (std::string error; context.Is(TunectlCommand::Serve) &&
                           !ParseListenAddress(o.listenText, o.allowRemote, context.listen, error))
        return Usage(error + "; nothing was done");
    // A profile that would replace the state, a device or a FIFO is refused before anything is done.
    const bool saving = context.Is(TunectlCommand::Save);
    if (std::string error; saving && !host::CheckOutputFile(o.profileFile, o.common.stateFile, error))
        return Usage(error + "; nothing was done");
    return std::nullopt;
}

// The state file locked and read, the board built from it, the sensors set and the faults armed.
std::optional<int> PrepareBoard(ToolContext& context) {
    const host::CommonOptions& common = context.options.common;
    host::BoardState& state = context.state;
    if (std::string error; !common.stateFile.empty() && !state.Open(common.stateFile, common.lockWait, error))
        return host::StopSignal() ? Stopped(common.stateFile) : Usage(error + "; nothing was done");
    for (const std::string& removed : state.RemovedLeftovers())
        std::cerr << "tunectl: removed " << removed << ", left by a program that no longer runs\n";
    if (SimSelectBoard(common.board.c_str()) != 0) return Usage("cannot build board \"" + common.board + "\"");
    if (std::string error; !common.stateFile.empty() && !state.Load(error))
        return Usage(error + "; nothing was done, and the file is left as it is");
    if (!state.PoweredOnNote().empty()) std::cerr << "tunectl: " << state.PoweredOnNote() << "\n";
    for (const SensorSetting& setting : context.sensorSettings)
        if (std::string error; !ApplySensorSetting(setting, error)) return Usage(error + "; nothing was done");
    host::ArmFaults(common.faults);
    if (host::StopSignal() && !context.Watching()) return Stopped(common.stateFile);
    return std::nullopt;
}

// The faults listed in the command's JSON document (but the arrays of list and sensors, which tell them
// on stderr) and, with --stats, a "stats" key as it is printed.
bool FaultsInDocument(const ToolContext& context) {
    return !context.options.common.faults.empty() && !context.Is(TunectlCommand::List) &&
           !context.Is(TunectlCommand::Sensors);
}

void PrepareOutput(ToolContext& context) {
    const TunectlOptions& o = context.options;
    // Where the profile itself goes to stdout, what the tool says goes to stderr.
    const bool profileOnStdout = context.Is(TunectlCommand::Save) && o.profileFile == host::kStandardOutput;
    context.said = profileOnStdout ? &std::cerr : &std::cout;
    if (!o.common.json || !(o.stats || FaultsInDocument(context))) return;
    context.finish = [&context](nlohmann::ordered_json& doc) {
        if (FaultsInDocument(context)) doc["faultsInjected"] = FaultsJson(context.options.common.faults);
        if (!context.options.stats) return;
        context.cost.MarkDone();
        doc["stats"] = context.cost.Json();
        context.statsPrinted = true;
    };
}

int RunCommand(ToolContext& context) {
    const TunectlOptions& o = context.options;
    switch (o.command) {
        case TunectlCommand::Sensors:
            return WatchSensors(context.watch, o.common.json, context.finish) ? kExitOk : kExitItemFailed;
        case TunectlCommand::Save:
            return SaveProfile(o.profileFile, o.common.json, context.finish);
        case TunectlCommand::Apply:
            return ApplyProfile(o.profileFile, {context.Operation(), o.dryRun, o.common.json, context.finish});
        case TunectlCommand::List:
            return ListCommand(context);
        case TunectlCommand::Get:
            return GetCommand(context);
        case TunectlCommand::Set:
            return SetCommand(context);
        case TunectlCommand::Serve:
            return ServeCommand(context);
        case TunectlCommand::Boards:
        case TunectlCommand::Reboot:
            break;
    }
    return kExitUsage;
}

// The faults injected and what the command cost, told after the command's own output.
void TellFaultsAndCost(ToolContext& context) {
    const TunectlOptions& o = context.options;
    const bool json = o.common.json;
    std::ostream& said = *context.said;
    // The JSON of list and sensors is an array: the faults are told beside it, on stderr.
    const bool array = context.Is(TunectlCommand::List) || context.Is(TunectlCommand::Sensors);
    if (!o.common.faults.empty() && (!json || array))
        (json ? std::cerr : said) << (json ? "tunectl: " : "") << host::FaultsInjectedText(o.common.faults) << "\n";
    // What the command cost, also when it failed once the plug-in was loaded: after the text
    // output, or as a document of its own where the command printed none (an unknown item).
    if (o.stats && !json) {
        context.cost.MarkDone();
        said << "\n" << context.cost.Text();
    } else if (o.stats && !context.statsPrinted) {
        nlohmann::ordered_json doc;
        context.finish(doc);
        said << doc.dump(2) << "\n";
    }
}

// The plug-in unloaded and the board saved, unless the command was stopped or a profile left it alone.
int EndCommand(ToolContext& context, int exitCode) {
    const TunectlOptions& o = context.options;
    std::cout.flush();
    if (o.trace) PrintTrace();
    context.plugin.Unload();
    if (host::StopSignal() && !context.Watching()) return Stopped(o.common.stateFile);
    // A profile refused or only tried leaves the state file as it was.
    const bool boardKept = context.Is(TunectlCommand::Apply) && (o.dryRun || exitCode == kExitUsage);
    if (std::string error; !o.common.stateFile.empty() && !boardKept && !context.state.Save(error)) {
        std::cerr << "tunectl: cannot save the board state: " << error << "\ntunectl: " << context.state.Path()
                  << " still holds the board as it was before this command\n";
        return kExitUsage;
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    host::CatchStopSignals();
    TunectlOptions options;
    if (const auto exit = ParseTunectlCommandLine(argc, argv, options)) return *exit;
    if (options.command == TunectlCommand::Boards) {
        std::cout << (options.common.json ? host::BoardListJson() : host::BoardList());
        return kExitOk;
    }
    // Every usage error is found before the state file or the board is touched.
    if (const auto exit = CheckOptions(options)) return *exit;
    ToolContext context(options);
    if (const auto exit = ReadOperands(context)) return *exit;
    if (options.command == TunectlCommand::Reboot && options.common.stateFile.empty())
        return Usage(host::NothingToReboot("tunectl"));
    if (const auto exit = PrepareBoard(context)) return *exit;
    if (options.command == TunectlCommand::Reboot) return host::RebootBoard("tunectl", context.state, options.common.json);
    PrepareOutput(context);

    NemloClear();
    context.cost.MarkStart();
    if (!context.plugin.Load("tunelink32")) return Usage(context.plugin.Error());
    context.cost.MarkLoaded();
    const int exitCode = RunCommand(context);
    TellFaultsAndCost(context);
    TellChangeLastsThisRun(context, exitCode);
    return EndCommand(context, exitCode);
}
