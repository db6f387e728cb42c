// tunectl: a host for the tuning plug-in on the simulated board. It loads the
// plug-in as a host application does and describes, reads and writes the
// items the plug-in registered.
#include <cstdio>
#include <iostream>
#include <string>

#include "CLI/CLI.hpp"
#include "host/common/board_state.h"
#include "host/common/command_stats.h"
#include "host/common/fault_plan.h"
#include "host/common/files.h"
#include "host/common/numbers.h"
#include "host/common/plugin_loader.h"
#include "host/common/stop_signals.h"
#include "host/common/tool_options.h"
#include "host/tunectl/item_view.h"
#include "host/tunectl/sensor_setting.h"
#include "host/tunectl/sensor_watch.h"
#include "host/tunectl/sensors_view.h"
#include "host/tunectl/settings_profile.h"
#include "sim/control.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitItemFailed = 1;
constexpr int kExitUsage = host::kExitUsage;

bool Succeeded(int32_t status) { return status == STATUS_OK || status == (STATUS_OK | STATUS_DEFAULT); }

void PrintTrace() {
    for (uint32_t i = 0; i < SimTraceLineCount(); ++i) std::fputs(SimTraceLine(i), stderr);
}

nlohmann::ordered_json FaultsJson(const std::vector<host::FaultPlan>& faults) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [name, n] : host::FaultsInjected(faults)) j[name] = n;
    return j;
}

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

}  // namespace

int main(int argc, char** argv) {
    host::CatchStopSignals();
    CLI::App app{"tunectl: describe, read and write the tuning plug-in's items on the simulated board"};
    host::CommonOptions common;
    // The plug-in's items reach mappings, the SMBus devices, the overclocking mailbox, the global lock and
    // the BIOS variable service; never the flash chip, which only an update writes.
    host::AddCommonOptions(app, common,
                           {"map_failure", "smbus_nack", "smbus_bus_error", "smbus_no_completion", "smbus_read_nack",
                            "mailbox_busy", "mailbox_reject", "mailbox_unstable", "global_lock_held",
                            "variable_service_absent"});
    bool trace = false;
    app.add_flag("--trace", trace, "print the plug-in's debug trace on stderr");
    bool stats = false;
    app.add_flag("--stats", stats,
                 "after the command, print what loading the plug-in and the command cost: the board's counters "
                 "and time, and the host's CPU time");

    auto* list = app.add_subcommand("list", "every registered item in registration order");
    auto* boards = app.add_subcommand("boards", "the simulated board profiles");
    std::string idText, valueText;
    auto* get = app.add_subcommand("get", "read one item");
    get->add_option("ID", idText, "item id, such as 0x00060001")->required();
    bool store = false, apply = false;
    auto* set = app.add_subcommand("set", "write one item (store and apply unless one is chosen)");
    set->add_option("ID", idText, "item id")->required();
    set->add_option("VALUE", valueText, "value (index for range items)")->required();
    set->add_flag("--store", store, "write the item's BIOS setting");
    set->add_flag("--apply", apply, "program the running hardware");
    std::vector<std::string> sensorTexts;
    app.add_option("--sensor", sensorTexts,
                   "simulated board: KIND:INDEX=VALUE sets a sensor before the command (temperature:0=55 in C, "
                   "rail:1=12100 in mV, fan:0=3000 rpm at full duty)");
    auto* sensors = app.add_subcommand("sensors", "the monitor's temperatures, fans and voltages");
    std::string watchText, samplesText;
    sensors->add_option("--watch", watchText, "take a sample every SECONDS until interrupted");
    sensors->add_option("--samples", samplesText, "with --watch: stop after N samples");
    std::string profileFile;
    bool dryRun = false;
    auto* save = app.add_subcommand("save", "write every offered, writable item's value to a profile");
    save->add_option("FILE", profileFile, "the profile (JSON)")->required();
    auto* applyProfile = app.add_subcommand("apply", "check a profile whole, then set the items it changes");
    applyProfile->add_option("FILE", profileFile, "the profile (JSON)")->required();
    applyProfile->add_flag("--store", store, "write the items' BIOS settings");
    applyProfile->add_flag("--apply", apply, "program the running hardware");
    applyProfile->add_flag("--dry-run", dryRun, "print what would change and set nothing");
    app.require_subcommand(1);
    if (const auto exit = host::ParseCommandLine(app, argc, argv, "tunectl")) return *exit;

    if (boards->parsed()) {
        std::cout << host::BoardList();
        return kExitOk;
    }
    // Every usage error is found before the state file or the board is touched.
    if (std::string error; !host::CheckCommonOptions(common, error)) return Usage(error);
    bool knownBoard = false;
    for (uint32_t i = 0; i < SimBoardCount(); ++i) knownBoard = knownBoard || common.board == SimBoardNameAt(i);
    if (!knownBoard) {
        std::cerr << "tunectl: unknown board \"" << common.board << "\"; boards:\n" << host::BoardList();
        return kExitUsage;
    }
    ItemId id = 0;
    int64_t value = 0;
    if (get->parsed() || set->parsed()) {
        uint32_t parsed = 0;
        if (!host::ParseU32(idText, parsed))
            return Usage("\"" + idText + "\" is not an item id (decimal or 0x hex)");
        id = static_cast<ItemId>(parsed);
    }
    if (set->parsed() && !host::ParseInteger(valueText, INT32_MIN, UINT32_MAX, value))
        return Usage("\"" + valueText + "\" is not a 32-bit value (decimal or 0x hex, - for negative)");

    std::vector<SensorSetting> sensorSettings;
    for (const std::string& text : sensorTexts) {
        SensorSetting setting;
        if (std::string error; !ParseSensorSetting(text, setting, error)) return Usage(error);
        sensorSettings.push_back(setting);
    }
    WatchPlan watch;
    if (sensors->parsed()) {
        if (std::string error; !ParseWatchPlan(watchText, samplesText, watch, error)) return Usage(error);
    } else if (!watchText.empty() || !samplesText.empty()) {
        return Usage("--watch and --samples belong to the sensors command");
    }

    // A profile that would replace the state, a device or a FIFO is refused before anything is done.
    if (std::string error; save->parsed() && !host::CheckOutputFile(profileFile, common.stateFile, error))
        return Usage(error + "; nothing was done");
    // A watch ends at a stop signal as it was asked to; any other command is abandoned.
    const bool watching = sensors->parsed() && watch.watch;

    host::BoardState state;
    if (std::string error; !common.stateFile.empty() && !state.Open(common.stateFile, common.lockWait, error))
        return host::StopSignal() ? Stopped(common.stateFile) : Usage(error + "; nothing was done");
    for (const std::string& removed : state.RemovedLeftovers())
        std::cerr << "tunectl: removed " << removed << ", left by a program that no longer runs\n";
    if (SimSelectBoard(common.board.c_str()) != 0) return Usage("cannot build board \"" + common.board + "\"");
    if (std::string error; !common.stateFile.empty() && !state.Load(error))
        return Usage(error + "; nothing was done, and the file is left as it is");
    for (const SensorSetting& setting : sensorSettings)
        if (std::string error; !ApplySensorSetting(setting, error)) return Usage(error + "; nothing was done");
    host::ArmFaults(common.faults);
    if (host::StopSignal() && !watching) return Stopped(common.stateFile);
    const bool json = common.json;
    // Where the profile itself goes to stdout, what the tool says goes to stderr.
    std::ostream& said = save->parsed() && profileFile == host::kStandardOutput ? std::cerr : std::cout;

    // The command's JSON document gets the faults injected (but the arrays of list and sensors, which
    // tell them on stderr) and, with --stats, a "stats" key as it is printed.
    const bool faultsInDocument = !common.faults.empty() && !list->parsed() && !sensors->parsed();
    host::CommandStats cost;
    bool statsPrinted = false;
    JsonFinish finish;
    if (json && (stats || faultsInDocument))
        finish = [&](nlohmann::ordered_json& doc) {
            if (faultsInDocument) doc["faultsInjected"] = FaultsJson(common.faults);
            if (!stats) return;
            cost.MarkDone();
            doc["stats"] = cost.Json();
            statsPrinted = true;
        };

    NemloClear();
    cost.MarkStart();
    LoadedLibrary plugin;
    if (!plugin.Load("tunelink32")) return Usage(plugin.Error());
    cost.MarkLoaded();

    int exitCode = kExitOk;
    if (sensors->parsed()) {
        exitCode = WatchSensors(watch, json, finish) ? kExitOk : kExitItemFailed;
    } else if (save->parsed()) {
        exitCode = SaveProfile(profileFile, json, finish);
    } else if (applyProfile->parsed()) {
        const uint32_t operation = (store || apply) ? ((store ? OP_STORE : 0) | (apply ? OP_APPLY : 0)) : (OP_STORE | OP_APPLY);
        exitCode = ApplyProfile(profileFile, {operation, dryRun, json, finish});
    } else if (list->parsed()) {
        const auto items = ReadAllItems();
        if (json) {
            nlohmann::ordered_json all = nlohmann::ordered_json::array();
            for (const auto& item : items) all.push_back(ItemJson(item));
            if (finish) {
                // The array alone stays the output without --stats, for the callers that read it.
                nlohmann::ordered_json doc;
                doc["items"] = std::move(all);
                finish(doc);
                std::cout << doc.dump(2) << "\n";
            } else {
                std::cout << all.dump(2) << "\n";
            }
        } else {
            std::cout << ItemTable(items);
        }
    } else {
        auto entry = FindEntry(id);
        if (!entry) {
            std::cerr << "tunectl: no registered item " << IdText(id) << "\n";
            exitCode = kExitUsage;
        } else if (get->parsed()) {
            const ItemView item = ReadItem(*entry);
            if (json) {
                nlohmann::ordered_json j = ItemJson(item);
                if (finish) finish(j);
                std::cout << j.dump(2) << "\n";
            } else {
                std::cout << ItemTable({item});
            }
            exitCode = Succeeded(item.status) ? kExitOk : kExitItemFailed;
        } else {
            ItemStatus status{};
            status.value = static_cast<int32_t>(value);
            status.operation = (store || apply) ? ((store ? OP_STORE : 0) | (apply ? OP_APPLY : 0)) : (OP_STORE | OP_APPLY);
            entry->set(&status);
            const ItemView after = ReadItem(*entry);
            if (json) {
                nlohmann::ordered_json j;
                j["id"] = IdText(id);
                j["operation"] = status.operation;
                j["status"] = status.status;
                j["item"] = ItemJson(after);
                if (finish) finish(j);
                std::cout << j.dump(2) << "\n";
            } else {
                std::cout << "set " << IdText(id) << " = " << static_cast<int32_t>(value) << ": "
                          << StatusText(status.status) << "\n"
                          << ItemTable({after});
            }
            // A set that failed midway may have changed the item all the same: say what it holds now.
            if (!Succeeded(status.status))
                std::cerr << "tunectl: the set of " << IdText(id) << " " << after.name.value_or("(no name)") << " failed ("
                          << StatusText(status.status) << "); the item now " << ReadBackText(after) << "\n";
            exitCode = Succeeded(status.status) ? kExitOk : kExitItemFailed;
        }
    }

    // The JSON of list and sensors is an array: the faults are told beside it, on stderr.
    if (!common.faults.empty() && (!json || list->parsed() || sensors->parsed()))
        (json ? std::cerr : said) << (json ? "tunectl: " : "") << host::FaultsInjectedText(common.faults) << "\n";
    // What the command cost, also when it failed once the plug-in was loaded: after the text
    // output, or as a document of its own where the command printed none (an unknown item).
    if (stats && !json) {
        cost.MarkDone();
        said << "\n" << cost.Text();
    } else if (stats && !statsPrinted) {
        nlohmann::ordered_json doc;
        finish(doc);
        said << doc.dump(2) << "\n";
    }
    std::cout.flush();
    if (trace) PrintTrace();
    plugin.Unload();
    if (host::StopSignal() && !watching) return Stopped(common.stateFile);
    // A profile refused or only tried leaves the state file as it was.
    const bool boardKept = applyProfile->parsed() && (dryRun || exitCode == kExitUsage);
    if (std::string error; !common.stateFile.empty() && !boardKept && !state.Save(error)) {
        std::cerr << "tunectl: cannot save the board state: " << error << "\ntunectl: " << state.Path()
                  << " still holds the board as it was before this command\n";
        return kExitUsage;
    }
    return exitCode;
}
