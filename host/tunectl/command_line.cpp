#include "host/tunectl/command_line.h"

#include "CLI/CLI.hpp"
#include "host/tunectl/command_line_facts.h"
#include "host/tunectl/item_view.h"

namespace {

// The options every command shares come before the commands, in the order --help shows them.
void AddToolOptions(CLI::App& app, TunectlOptions& o) {
    // The plug-in's items reach mappings, the SMBus devices, the overclocking mailbox, the global lock and
    // the BIOS variable service; never the flash chip, which only an update writes.
    host::AddCommonOptions(app, o.common,
                           {"map_failure", "smbus_nack", "smbus_bus_error", "smbus_no_completion", "smbus_read_nack",
                            "mailbox_busy", "mailbox_reject", "mailbox_unstable", "global_lock_held",
                            "variable_service_absent"});
    app.add_flag("--trace", o.trace, "print the plug-in's debug trace on stderr");
    app.add_flag("--stats", o.stats,
                 "after the command, print what loading the plug-in and the command cost: the board's counters "
                 "and time, and the host's CPU time");
}

// A power cycle of the board in --state FILE.
CLI::App* AddReboot(CLI::App& app) {
    return app.add_subcommand("reboot",
                              "power-cycle the board kept in --state FILE: devices back at power-on, the BIOS "
                              "applies its stored settings");
}

// How the core ratios are set, for set's help.
constexpr const char* kRatioProtocol =
    "\nCore ratios (\"Performance Core Ratio\", \"Efficient Core Ratio\") are set per core group: for each group "
    "tunectl sets the group's select item (\"Physical performance core select\" or \"Physical efficient core "
    "select\") to the group number and stages the ratio with the ratio item, then commits all staged groups by "
    "setting the select item to 0xFF and the ratio item once more, with the same --store/--apply bits. --apply "
    "(the default, with --store) writes the running processor; --store alone writes the BIOS settings for the next "
    "start. Every group set is read back.";

// list's filters, get's and set's core group, set's value words and --raw.
void AddItemChoices(CLI::App& list, CLI::App& get, CLI::App& set, ItemChoices& c) {
    list.add_flag("--all", c.all, "also the hidden items and the rows without a name");
    list.add_option("--group", c.groupText, "only the items of item group G (such as 0x06, the hardware monitor)");
    list.add_option("NAME", c.nameFilter, "only the items whose name contains NAME (any case)");
    list.footer("\n" + ItemLegend());
    get.add_option("--group", c.groupText, "core ratios: the core group N to read, or all (default 0)");
    set.add_option("--group", c.groupText, "core ratios: the core group N to set, or all (default 0)");
    set.add_flag("--raw", c.raw, "send a value outside the item's range all the same (to test the item's own check)");
    set.footer(kRatioProtocol);
}

// The web console: where it listens, and whether other machines may reach it.
CLI::App* AddServeCommand(CLI::App& app, TunectlOptions& o) {
    auto* serve = app.add_subcommand("serve", "the web console on this machine's loopback interface until Ctrl+C");
    serve->add_option("--listen", o.listenText, "HOST:PORT to listen on (default 127.0.0.1:0, port 0 picks a free one)");
    serve->add_flag("--allow-remote", o.allowRemote, "allow a --listen address other than loopback");
    return serve;
}

}  // namespace

std::optional<int> ParseTunectlCommandLine(int argc, char** argv, TunectlOptions& o) {
    CLI::App app{"tunectl: describe, read and write the tuning plug-in's items on the simulated board"};
    AddToolOptions(app, o);
    auto* list = app.add_subcommand("list", "every registered item in registration order");
    auto* boards = app.add_subcommand("boards", "the simulated board profiles");
    auto* get = app.add_subcommand("get", "read one item");
    get->add_option("ID", o.idText, "item id, such as 0x00060001, or its name")->required();
    auto* set = app.add_subcommand("set", "write one item (store and apply unless one is chosen)");
    set->add_option("ID", o.idText, "item id, or its name")->required();
    set->add_option("VALUE", o.items.valueWords,
                    "an index, an option label (any case), ratio:N, a value with its unit (1100mV, 100MHz), or for "
                    "the internal voltages a setting list: offset=-50mV target=1250mV mode=1 (any of the keys)")
        ->required()
        ->expected(1, -1);
    set->add_flag("--store", o.store, "write the item's BIOS setting");
    set->add_flag("--apply", o.apply, "program the running hardware");
    app.add_option("--sensor", o.sensorTexts,
                   "simulated board: KIND:INDEX=VALUE sets a sensor before the command (temperature:0=55 in C, "
                   "rail:1=12100 in mV, fan:0=3000 rpm at full duty)");
    auto* sensors = app.add_subcommand("sensors", "the monitor's temperatures, fans and voltages");
    sensors->add_option("--watch", o.watchText, "take a sample every SECONDS until interrupted");
    sensors->add_option("--samples", o.samplesText, "with --watch: stop after N samples");
    auto* save = app.add_subcommand("save", "write every offered, writable item's value to a profile");
    save->add_option("FILE", o.profileFile, "the profile (JSON)")->required();
    auto* apply = app.add_subcommand("apply", "check a profile whole, then set the items it changes");
    apply->add_option("FILE", o.profileFile, "the profile (JSON)")->required();
    apply->add_flag("--store", o.store, "write the items' BIOS settings");
    apply->add_flag("--apply", o.apply, "program the running hardware");
    apply->add_flag("--dry-run", o.dryRun, "print what would change and set nothing");
    auto* reboot = AddReboot(app);
    AddItemChoices(*list, *get, *set, o.items);
    auto* serve = AddServeCommand(app, o);
    app.require_subcommand(1);
    if (const auto exit = host::ParseCommandLine(app, argc, argv, TunectlFacts(o))) return exit;

    const std::pair<CLI::App*, TunectlCommand> commands[] = {
        {list, TunectlCommand::List}, {boards, TunectlCommand::Boards},   {get, TunectlCommand::Get},
        {set, TunectlCommand::Set},   {sensors, TunectlCommand::Sensors}, {save, TunectlCommand::Save},
        {apply, TunectlCommand::Apply}, {reboot, TunectlCommand::Reboot}, {serve, TunectlCommand::Serve}};
    for (const auto& [subcommand, command] : commands)
        if (subcommand->parsed()) o.command = command;
    return std::nullopt;
}
