#include "host/romflash/command_line.h"

#include "CLI/CLI.hpp"

namespace romflash {

namespace {

// The options every command shares come before the commands, in the order --help shows them.
void AddToolOptions(CLI::App& app, Options& o) {
    // The module reaches the board through mappings and the flash chip only.
    host::AddCommonOptions(app, o.common,
                           {"map_failure", "flash_erase_failure", "flash_write_failure", "flash_partial_write",
                            "flash_read_bitflip", "power_cut"});
    app.add_option("--caller-id", o.callerIdText, "FLOQ_caller_id for the calls")->capture_default_str();
    app.add_option("--flags", o.flagsText, "flags word for the image check and the update")->capture_default_str();
}

CLI::App* AddMakeCapsule(CLI::App& app, Options& o) {
    auto* make = app.add_subcommand("make-capsule", "make a capsule from the board's current image");
    make->add_option("FILE", o.outPath, "capsule file to write")->required();
    make->add_option("--changed-blocks", o.changedText, "number of 4 KiB blocks to change")->capture_default_str();
    make->add_option("--seed", o.seedText, "seed for the blocks and their data")->capture_default_str();
    make->add_flag("--no-sicf", o.noSicf, "leave the \"SICF\" record out of the record store");
    make->add_option("--bsa-length", o.bsaText, "length of the BSA_ block's data (default: the flash's)");
    return make;
}

// A power cycle of the board in --state FILE.
CLI::App* AddReboot(CLI::App& app) {
    return app.add_subcommand("reboot",
                              "power-cycle the board kept in --state FILE: devices back at power-on, the BIOS "
                              "applies its stored settings");
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, Options& o) {
    CLI::App app{"romflash: check, write and read the BIOS of the simulated board through the update module"};
    AddToolOptions(app, o);
    auto* check = app.add_subcommand("check", "validate a capsule (FLOQ_check_bios_image)");
    check->add_option("CAPSULE", o.capsulePath, "capsule file")->required();
    auto* update = app.add_subcommand("update", "validate and write a capsule");
    update->add_option("CAPSULE", o.capsulePath, "capsule file")->required();
    auto* backup = update->add_option("--backup", o.backupPath,
                                      "copy of the record store and BSA_ block (default: beside the state, "
                                      "STATE.backup)");
    auto* read = app.add_subcommand("read", "write the current BIOS image to a file (FLOQ_get_bios_image)");
    read->add_option("FILE", o.outPath, "image file to write")->required();
    auto* precheck = app.add_subcommand("precheck", "ask a platform pre-check (type 1, 2 or 3)");
    precheck->add_option("TYPE", o.typeText, "pre-check type")->required();
    auto* make = AddMakeCapsule(app, o);
    auto* reboot = AddReboot(app);
    app.require_subcommand(1);
    if (const auto exit = host::ParseCommandLine(app, argc, argv, "romflash")) return exit;

    o.backupGiven = backup->count() != 0;
    const std::pair<CLI::App*, Command> commands[] = {{check, Command::Check},
                                                      {update, Command::Update},
                                                      {read, Command::Read},
                                                      {precheck, Command::PreCheck},
                                                      {make, Command::MakeCapsule},
                                                      {reboot, Command::Reboot}};
    for (const auto& [subcommand, command] : commands)
        if (subcommand->parsed()) o.command = command;
    return std::nullopt;
}

}  // namespace romflash
