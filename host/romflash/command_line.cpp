/*
 * Declares romflash's options and commands to CLI11, runs the parse and leaves the outcome in the
 * caller's Options. The helpers bind options straight to fields of Options and return the
 * subcommands they create; ParseCommandLine keeps those pointers and asks each after the parse
 * whether it was the one used. Numbers stay as text here, so their conversion and range checks are
 * left to the code that uses them.
 */
#include "host/romflash/command_line.h"

#include <cstdio>

#include "CLI/CLI.hpp"
#include "host/romflash/command_line_facts.h"
#include "host/romflash/update_flags.h"

namespace romflash {

namespace {

// The longest result, "0xFFFFFFFF", takes 11 bytes with its NUL, so 16 are enough.
std::string HexBit(uint32_t bit) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%X", bit);
    return t;
}

// The options every command shares come before the commands, in the order --help shows them.
void AddToolOptions(CLI::App& app, Options& o) {
    // The module reaches the board through mappings and the flash chip only.
    host::AddCommonOptions(app, o.common,
                           {"map_failure", "flash_erase_failure", "flash_write_failure", "flash_partial_write",
                            "flash_read_bitflip", "power_cut"});
    // The field is a string, so a word that is no number passes the parse. capture_default_str
    // records the field's value at this moment, which makes "0x0100" the default that help shows.
    app.add_option("--caller-id", o.callerIdText, "FLOQ_caller_id for the calls")->capture_default_str();
    app.add_option("--flags", o.flagsText, "flags word for check, update and verify; the update flags below add their bits")
        ->capture_default_str();
}

CLI::App* AddMakeCapsule(CLI::App& app, Options& o) {
    auto* make = app.add_subcommand("make-capsule", "make a capsule from the board's current image");
    // Shares outPath with read's FILE; the two cannot collide because one run accepts a single
    // command.
    make->add_option("FILE", o.outPath, "capsule file to write")->required();
    make->add_option("--changed-blocks", o.changedText, "number of 4 KiB blocks to change")->capture_default_str();
    make->add_option("--seed", o.seedText, "seed for the blocks and their data")->capture_default_str();
    make->add_flag("--no-sicf", o.noSicf, "leave the \"SICF\" record out of the record store");
    // bsaText starts empty, so there is no value to capture as the default and the help text
    // describes it instead. An empty text after the parse stands for that default.
    make->add_option("--bsa-length", o.bsaText, "length of the BSA_ block's data (default: the flash's)");
    return make;
}

// A power cycle of the board in --state FILE.
CLI::App* AddReboot(CLI::App& app) {
    // Has no options of its own; the pointer is returned only so that ParseCommandLine can tell
    // whether the command was given.
    return app.add_subcommand("reboot",
                              "power-cycle the board kept in --state FILE: devices back at power-on, the BIOS "
                              "applies its stored settings");
}

// One option per bit of the module's flags word, each setting its bit beside --flags.
void AddUpdateFlags(CLI::App& app, Options& o) {
    // The callbacks run during the parse, after this loop has ended, so each captures its bit by
    // value and only the Options by reference. The bits are ORed together, so order and repetition
    // make no difference. They gather in namedFlags, apart from the text of --flags, which may be
    // read later than they are set.
    for (const UpdateFlag& flag : kUpdateFlags)
        app.add_flag_callback(flag.option, [&o, bit = flag.bit] { o.namedFlags |= bit; },
                              std::string(flag.help) + " (" + flag.name + ", " + HexBit(flag.bit) + ")")
            ->group("Update flags");
}

// info, verify, and read's and update's own options.
struct CarefulCommands {
    // Both pointers refer to subcommands owned by the app they were added to and must not be used
    // after it is destroyed.
    CLI::App* info;
    CLI::App* verify;
};
// read and update already exist and only gain options here, while info and verify are created here
// and handed back.
CarefulCommands AddCarefulCommands(CLI::App& app, CLI::App& read, CLI::App& update, Options& o) {
    read.add_flag("--whole", o.whole, "save all 32 MiB at their flash offsets (the lower 16 MiB, which the module "
                                      "does not read, as zeros) in place of the upper 16 MiB");
    update.add_flag("--force", o.force, "write even when the flash already holds the capsule's image");
    auto* info = app.add_subcommand("info", "the board's, the BIOS's and the module's identity");
    // Not required, unlike the CAPSULE of check, update and verify: without it capsulePath stays
    // empty and info names only what the board holds.
    info->add_option("CAPSULE", o.capsulePath, "capsule file whose BIOS to name beside the flash's");
    auto* verify = app.add_subcommand("verify", "exit 0 only when the flash holds the capsule's image as an update "
                                                "with these flags leaves it");
    verify->add_option("CAPSULE", o.capsulePath, "capsule file")->required();
    return {info, verify};
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, Options& o) {
    CLI::App app{"romflash: check, write and read the BIOS of the simulated board through the update module"};
    AddToolOptions(app, o);
    auto* check = app.add_subcommand("check", "validate a capsule (FLOQ_check_bios_image) and say what an update "
                                                "would change");
    check->add_option("CAPSULE", o.capsulePath, "capsule file")->required();
    auto* update = app.add_subcommand("update", "validate and write a capsule");
    update->add_option("CAPSULE", o.capsulePath, "capsule file")->required();
    // The option's pointer is kept because backupPath alone cannot tell an omitted --backup from
    // one with an empty value.
    auto* backup = update->add_option("--backup", o.backupPath,
                                      "copy of the record store and BSA_ block (default: beside the state, "
                                      "STATE.backup)");
    auto* read = app.add_subcommand("read", "save the upper 16 MiB of the flash, which hold every region the module "
                                              "writes, to a file (FLOQ_get_bios_image)");
    read->add_option("FILE", o.outPath, "image file to write")->required();
    auto* precheck = app.add_subcommand("precheck", "ask a platform pre-check (type 1, 2 or 3)");
    precheck->add_option("TYPE", o.typeText, "pre-check type")->required();
    auto* make = AddMakeCapsule(app, o);
    const CarefulCommands careful = AddCarefulCommands(app, *read, *update, o);
    AddUpdateFlags(app, o);
    auto* reboot = AddReboot(app);
    // Sets both the minimum and the maximum to one, so no command and two commands are both usage
    // errors.
    app.require_subcommand(1);
    // RomflashFacts is evaluated before the parse starts, so it sees Options as the registrations
    // above left them, not this command line's values. When a status comes back, command and
    // backupGiven still hold their defaults and the caller must exit with it.
    if (const auto exit = host::ParseCommandLine(app, argc, argv, RomflashFacts(o))) return exit;

    // Must come after the parse, since count is zero until then.
    o.backupGiven = backup->count() != 0;
    // A new command needs a row here as well as its subcommand; without one, command would
    // silently stay at its default, Check.
    const std::pair<CLI::App*, Command> commands[] = {{check, Command::Check},
                                                      {update, Command::Update},
                                                      {read, Command::Read},
                                                      {precheck, Command::PreCheck},
                                                      {make, Command::MakeCapsule},
                                                      {careful.info, Command::Info},
                                                      {careful.verify, Command::Verify},
                                                      {reboot, Command::Reboot}};
    // Just one subcommand was parsed, so at most one row matches and the order of the rows does
    // not matter.
    for (const auto& [subcommand, command] : commands)
        if (subcommand->parsed()) o.command = command;
    return std::nullopt;
}

}  // namespace romflash
