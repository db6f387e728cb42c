// What tunectl's commands run with: the command line, what was read from it,
// the board's state file, the loaded plug-in, and how the command's output
// is finished (the faults injected, what the command cost).
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "host/common/board_state.h"
#include "host/common/command_stats.h"
#include "host/common/plugin_loader.h"
#include "host/nemlo/nemlo_host.h"
#include "host/tunectl/command_line.h"
#include "host/tunectl/json_finish.h"
#include "host/tunectl/sensor_setting.h"
#include "host/tunectl/sensor_watch.h"
#include "host/tunectl/serve_listen.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitItemFailed = 1;
inline constexpr int kExitUsage = host::kExitUsage;

struct ToolContext {
    explicit ToolContext(const TunectlOptions& commandLine) : options(commandLine) {}

    const TunectlOptions& options;
    // Read from the options before the board is touched.
    std::vector<SensorSetting> sensorSettings;
    WatchPlan watch;
    ListenAddress listen;  // serve

    host::BoardState state;
    LoadedLibrary plugin;
    host::CommandStats cost;
    JsonFinish finish;  // empty unless the JSON document gets more keys
    bool statsPrinted = false;
    std::ostream* said = nullptr;  // what the tool says: stdout, or stderr where stdout holds a profile

    bool Is(TunectlCommand command) const { return options.command == command; }
    // A watch and the web console end at a stop signal as they were asked to (the console with the
    // board saved); any other command is abandoned.
    bool Watching() const { return (Is(TunectlCommand::Sensors) && watch.watch) || Is(TunectlCommand::Serve); }
    // --store and --apply as chosen, both where neither is.
    uint32_t Operation() const {
        const bool store = options.store, apply = options.apply;
        return (store || apply) ? ((store ? OP_STORE : 0) | (apply ? OP_APPLY : 0)) : (OP_STORE | OP_APPLY);
    }
};
