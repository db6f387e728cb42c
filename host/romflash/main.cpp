// romflash: an updater for the update module on the simulated board. It loads
// the module as an updater does, checks and writes capsules, reads the
// current image, asks the platform pre-checks, and makes capsules to try.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "CLI/CLI.hpp"
#include "flash/module_state.h"
#include "flash/region_table.h"
#include "host/common/board_state.h"
#include "host/common/fault_plan.h"
#include "host/common/files.h"
#include "host/common/numbers.h"
#include "host/common/stop_signals.h"
#include "host/common/tool_options.h"
#include "host/romflash/capsule_file.h"
#include "host/romflash/make_capsule.h"
#include "host/romflash/messages.h"
#include "host/romflash/progress.h"
#include "host/romflash/record_backup.h"
#include "host/romflash/update_module.h"
#include "nlohmann/json.hpp"
#include "sim/flash/bios_image.h"
#include "sim/control.h"

namespace {

using romflash::CodeMeaning;
using romflash::kIdentityBlockRecovery;
using romflash::kInconsistentWarning;

constexpr int kExitOk = 0;
constexpr int kExitModuleFailed = 1;
constexpr int kExitUsage = host::kExitUsage;

// Any nonzero value asks the module for segment callbacks; the driver hands it back with each.
constexpr uintptr_t kCallbackValue = 0x524F4D46;
constexpr uint32_t kImageSize = floq::kFlashSize;  // FLOQ_get_bios_image fills a buffer of the whole flash
constexpr uint32_t kInterfaceVersion = 4;  // FLOQ_check_bios_sw_version of the modules romflash knows

using Json = nlohmann::ordered_json;

std::string Hex(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08X", v);
    return t;
}

std::string Seconds(uint64_t us) {
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", static_cast<double>(us) / 1e6);
    return t;
}

struct Output {
    bool json = false;
    std::FILE* progress = stdout;  // stderr with --json, so stdout holds one JSON document
    const std::vector<host::FaultPlan>* faults = nullptr;
    std::ostream* text = &std::cout;  // std::cerr where the output file is standard output
};

Json Outcome(uint32_t code, const romflash::UpdateModule& m, const Output& out) {
    Json j;
    j["code"] = code;
    j["message"] = m.Message();
    j["blockCount"] = m.BlockCount();
    if (out.faults && !out.faults->empty()) {
        Json injected = Json::object();
        for (const auto& [name, n] : host::FaultsInjected(*out.faults)) injected[name] = n;
        j["faultsInjected"] = injected;
    }
    return j;
}

// The module's text, or the code's meaning where the module left none.
void PrintOutcome(const char* step, uint32_t code, const romflash::UpdateModule& m, const Output& out) {
    const std::string message = m.Message();
    *out.text << step << ": " << (message.empty() ? std::string(CodeMeaning(code)) : message)
              << "\n"
              << std::string(std::strlen(step) + 2, ' ') << "return code " << Hex(code) << " ("
              << CodeMeaning(code) << "), block count " << m.BlockCount() << "\n";
    if (out.faults && !out.faults->empty())
        *out.text << std::string(std::strlen(step) + 2, ' ') << host::FaultsInjectedText(*out.faults) << "\n";
}

// Said where a person reads: with the text output, or beside the JSON document.
void Advise(const Output& out, const char* text) {
    (out.json ? std::cerr : *out.text) << "romflash: " << text << "\n";
}

struct Live {
    romflash::UpdateProgress* progress;
    const romflash::UpdateModule* module;
};

void OnSegment(void* context, uint32_t callbackValue, const uint8_t bytes[17]) {
    auto* live = static_cast<Live*>(context);
    if (callbackValue != static_cast<uint32_t>(kCallbackValue)) return;
    KesmoSegmentRecord record;
    std::memcpy(&record, bytes, sizeof record);
    live->progress->Segment(record, live->module->BlockCount());
}

int Check(romflash::UpdateModule& m, std::vector<uint8_t>& capsule, uint32_t callerId, uint32_t flags,
          const Output& out) {
    m.SetCallerId(callerId);
    const uint32_t r = m.checkImage(capsule.data(), kCallbackValue, flags);
    if (out.json)
        std::cout << Outcome(r, m, out).dump(2) << "\n";
    else
        PrintOutcome("check", r, m, out);
    if (r == floq::kErrIdentityBlock) Advise(out, kIdentityBlockRecovery);
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

void AdviseNotes(const Output& out, romflash::RecordBackup* backup) {
    if (backup)
        for (const std::string& note : backup->TakeNotes()) Advise(out, note.c_str());
}

int Update(romflash::UpdateModule& m, std::vector<uint8_t>& capsule, uint32_t callerId, uint32_t flags,
           const Output& out, romflash::RecordBackup* backup) {
    // The board's records are kept (or put back) before anything can be flashed.
    if (std::string error; backup && !backup->BeforeUpdate(capsule, flags, error)) {
        AdviseNotes(out, backup);
        std::cerr << "romflash: " << error << "; nothing was written\n";
        return kExitUsage;
    }
    AdviseNotes(out, backup);
    // The module's calling order: caller id, validation run, then the flash run with the same
    // buffer (which the validation run may have rewritten) and flags.
    m.SetCallerId(callerId);
    uint32_t r = m.checkImage(capsule.data(), kCallbackValue, flags);
    if (r != floq::kOk) {
        if (out.json) {
            Json j = Outcome(r, m, out);
            j["step"] = "check";
            j["written"] = false;
            std::cout << j.dump(2) << "\n";
        } else {
            PrintOutcome("check", r, m, out);
            std::cout << "nothing was written\n";
        }
        if (r == floq::kErrIdentityBlock) Advise(out, kIdentityBlockRecovery);
        return kExitModuleFailed;
    }
    const uint32_t total = m.BlockCount();
    if (!out.json) {
        PrintOutcome("check", r, m, Output{out.json, out.progress, nullptr});
        std::cout.flush();
    }

    std::FILE* stream = out.progress;
    romflash::UpdateProgress progress(total, isatty(fileno(stream)) != 0, [stream](const std::string& text) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    });
    Live live{&progress, &m};
    SimSetSegmentListener(OnSegment, &live);
    const uint64_t startUs = SimVirtualTimeUs();
    r = m.updateFirmware(capsule.data(), kCallbackValue, flags);
    const uint64_t boardUs = SimVirtualTimeUs() - startUs;
    SimSetSegmentListener(nullptr, nullptr);
    progress.Finish(m.BlockCount());

    const bool inconsistent = r == floq::kErrFlashVerification;
    // Callers whose flash run only verifies get success without a single write: say so.
    const bool written = progress.WriteRequests() != 0;
    if (out.json) {
        Json j = Outcome(r, m, out);
        j["step"] = "update";
        j["blocksTotal"] = total;
        j["writeRequests"] = progress.WriteRequests();
        j["eraseRequests"] = progress.EraseRequests();
        j["written"] = written;
        j["boardTimeUs"] = boardUs;
        if (inconsistent) j["warning"] = kInconsistentWarning;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("update", r, m, out);
        std::cout << "        " << progress.WriteRequests() << " write and " << progress.EraseRequests()
                  << " erase requests, " << progress.Callbacks() << " segment callbacks, "
                  << Seconds(boardUs) << " s on the board's clock\n";
        if (!written)
            std::cout << "nothing was written" << (r == floq::kOk ? ": the module verified the capsule and, for this "
                                                                    "caller id and these flags, writes nothing"
                                                                  : "")
                      << "\n";
    }
    if (inconsistent) Advise(out, (std::string("WARNING: ") + kInconsistentWarning).c_str());
    if (r == floq::kErrIdentityBlock) Advise(out, kIdentityBlockRecovery);
    if (backup) backup->AfterUpdate(r);
    AdviseNotes(out, backup);
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

std::string OutputName(const std::string& path) {
    return path == host::kStandardOutput ? std::string("standard output") : path;
}

int Read(romflash::UpdateModule& m, const std::string& path, uint32_t callerId, const Output& out) {
    std::vector<uint8_t> image(kImageSize, 0);
    uint32_t size = kImageSize;
    m.SetCallerId(callerId);
    const uint32_t r = m.getImage(image.data(), &size);
    const auto report = [&] {
        if (out.json) {
            Json j = Outcome(r, m, out);
            j["size"] = size;
            *out.text << j.dump(2) << "\n";
        } else {
            PrintOutcome("read", r, m, out);
        }
    };
    if (r != floq::kOk) {
        report();
        if (r == floq::kErrIdentityBlock)
            Advise(out, "The image cannot be read while the flash holds no boot identity block; an update with "
                        "--flags 0x8 (UPD_SKIP_BOARD_CHECK) writes it again.");
        return kExitModuleFailed;
    }
    // The module's success is told only once the image is where it was asked to go.
    std::string error;
    if (size > image.size()) size = static_cast<uint32_t>(image.size());
    if (!host::WriteOutput(path, std::span<const uint8_t>(image.data(), size), error)) {
        std::cerr << "romflash: the image was read but could not be saved: " << error << "\n";
        return kExitUsage;
    }
    report();
    if (!out.json)
        *out.text << "wrote " << OutputName(path) << " (" << size << " bytes; the module fills the upper 16 MiB)\n";
    return kExitOk;
}

int PreCheck(romflash::UpdateModule& m, uint32_t type, uint32_t callerId, const Output& out) {
    uint32_t answer = 0;
    m.SetCallerId(callerId);
    const uint32_t r = m.preCheck(type, &answer);
    if (out.json) {
        Json j = Outcome(r, m, out);
        j["answer"] = answer;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("precheck", r, m, out);
        std::cout << "answer " << answer << "\n";
    }
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

int MakeCapsuleFile(const std::string& path, const romflash::CapsuleRecipe& recipe, const Output& out) {
    std::vector<uint8_t> current(SimFlashSize());
    if (current.size() != kImageSize || SimFlashRead(0, current.data(), kImageSize) != 0) {
        std::cerr << "romflash: cannot read the board's flash\n";
        return kExitUsage;
    }
    const romflash::MadeCapsule made = romflash::MakeCapsule(current, recipe);
    if (!made.error.empty()) {
        std::cerr << "romflash: " << made.error << "\n";
        return kExitUsage;
    }
    std::string error;
    if (!host::WriteOutput(path, made.capsule, error)) {
        std::cerr << "romflash: " << error << "\n";
        return kExitUsage;
    }
    const bool carried = made.bsaOffset && made.currentBsaLength && *made.currentBsaLength == made.bsaLength;
    if (out.json) {
        Json j;
        j["file"] = path;
        j["size"] = made.capsule.size();
        j["changedBlocks"] = made.changedOffsets;
        j["sicf"] = made.sicf;
        j["bsaOffset"] = made.bsaOffset ? Json(*made.bsaOffset) : Json(nullptr);
        j["bsaLength"] = made.bsaLength;
        j["currentBsaLength"] = made.currentBsaLength ? Json(*made.currentBsaLength) : Json(nullptr);
        *out.text << j.dump(2) << "\n";
        return kExitOk;
    }
    std::ostream& said = *out.text;
    said << "wrote " << OutputName(path) << " (" << made.capsule.size() << " bytes) from the board's current image\n";
    said << "  changed blocks: " << made.changedOffsets.size();
    std::string region;
    int inRegion = 0;
    const char* sep = " (";
    for (size_t i = 0; i <= made.changedOffsets.size(); ++i) {
        const std::string name = i < made.changedOffsets.size() ? romflash::AreaName(made.changedOffsets[i]) : "";
        if (name != region && inRegion > 0) {
            said << sep << region << " " << inRegion;
            sep = ", ";
            inRegion = 0;
        }
        region = name;
        ++inRegion;
    }
    said << (made.changedOffsets.empty() ? "" : ")") << "\n";
    said << "  record store: " << (made.sicf ? "with a new \"SICF\" record" : "without a \"SICF\" record") << "\n";
    if (made.bsaOffset) {
        said << "  BSA_ block at " << Hex(*made.bsaOffset) << ", " << made.bsaLength << " data bytes";
        if (carried)
            said << " (as long as the flash's: the update keeps the flash's data)\n";
        else
            said << " (the flash's has " << (made.currentBsaLength ? std::to_string(*made.currentBsaLength) : "none")
                 << ": the update writes the capsule's)\n";
    }
    return kExitOk;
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

}  // namespace


int main(int argc, char** argv) {
    host::CatchStopSignals();
    CLI::App app{"romflash: check, write and read the BIOS of the simulated board through the update module"};
    host::CommonOptions common;
    // The module reaches the board through mappings and the flash chip only.
    host::AddCommonOptions(app, common,
                           {"map_failure", "flash_erase_failure", "flash_write_failure", "flash_partial_write",
                            "flash_read_bitflip", "power_cut"});
    std::string callerIdText = "0x0100", flagsText = "0";
    app.add_option("--caller-id", callerIdText, "FLOQ_caller_id for the calls")->capture_default_str();
    app.add_option("--flags", flagsText, "flags word for the image check and the update")->capture_default_str();

    std::string capsulePath, outPath, typeText;
    auto* check = app.add_subcommand("check", "validate a capsule (FLOQ_check_bios_image)");
    check->add_option("CAPSULE", capsulePath, "capsule file")->required();
    auto* update = app.add_subcommand("update", "validate and write a capsule");
    update->add_option("CAPSULE", capsulePath, "capsule file")->required();
    std::string backupPath;
    auto* backupOption = update->add_option("--backup", backupPath,
                                            "copy of the record store and BSA_ block (default: beside the state, "
                                            "STATE.backup)");
    auto* read = app.add_subcommand("read", "write the current BIOS image to a file (FLOQ_get_bios_image)");
    read->add_option("FILE", outPath, "image file to write")->required();
    auto* precheck = app.add_subcommand("precheck", "ask a platform pre-check (type 1, 2 or 3)");
    precheck->add_option("TYPE", typeText, "pre-check type")->required();
    romflash::CapsuleRecipe recipe;
    std::string changedText = "0", seedText = "1", bsaText;
    bool noSicf = false;
    auto* make = app.add_subcommand("make-capsule", "make a capsule from the board's current image");
    make->add_option("FILE", outPath, "capsule file to write")->required();
    make->add_option("--changed-blocks", changedText, "number of 4 KiB blocks to change")->capture_default_str();
    make->add_option("--seed", seedText, "seed for the blocks and their data")->capture_default_str();
    make->add_flag("--no-sicf", noSicf, "leave the \"SICF\" record out of the record store");
    make->add_option("--bsa-length", bsaText, "length of the BSA_ block's data (default: the flash's)");
    app.require_subcommand(1);
    if (const auto exit = host::ParseCommandLine(app, argc, argv, "romflash")) return *exit;

    // Every usage error is found before a file, the board or the module is touched.
    const auto usage = [](const std::string& text) {
        std::cerr << "romflash: " << text << "\n";
        return kExitUsage;
    };
    const auto bad = [&usage](const std::string& what, const std::string& text) {
        return usage("\"" + text + "\" is not a " + what + " (numbers are decimal or 0x hex)");
    };
    uint32_t callerId = 0, flags = 0, type = 0;
    if (std::string error; !host::CheckCommonOptions(common, error)) return usage(error);
    if (!host::ParseU32(callerIdText, callerId)) return bad("32-bit caller id", callerIdText);
    if (!host::ParseU32(flagsText, flags)) return bad("32-bit flags word", flagsText);
    if (update->parsed() && (flags & floq::UPD_VALIDATE_ONLY))
        return usage("--flags " + flagsText + " has the validate-only bit 0x80000000, with which update would "
                     "write nothing; use check to validate a capsule");
    if (precheck->parsed() && !host::ParseU32(typeText, type)) return bad("pre-check type", typeText);
    if (backupOption->count() != 0)
        if (auto problem = romflash::BackupPathProblem(backupPath, {common.stateFile, capsulePath})) return usage(*problem);
    if (make->parsed()) {
        uint32_t bsaLength = 0;
        if (!host::ParseU32(changedText, recipe.changedBlocks)) return bad("block count", changedText);
        if (!host::ParseU32(seedText, recipe.seed)) return bad("32-bit seed", seedText);
        if (!bsaText.empty()) {
            if (!host::ParseU32(bsaText, bsaLength)) return bad("BSA_ length", bsaText);
            recipe.bsaLength = bsaLength;
        }
        recipe.withSicf = !noSicf;
    }
    bool knownBoard = false;
    for (uint32_t i = 0; i < SimBoardCount(); ++i) knownBoard = knownBoard || common.board == SimBoardNameAt(i);
    if (!knownBoard) {
        std::cerr << "romflash: unknown board \"" << common.board << "\"; boards:\n" << host::BoardList();
        return kExitUsage;
    }

    // An output that would replace the state, a device or a FIFO is refused before anything is done.
    const bool writesFile = read->parsed() || make->parsed();
    if (std::string error; writesFile && !host::CheckOutputFile(outPath, common.stateFile, error))
        return usage(error + "; nothing was done");

    // The capsule is read and judged before the board or the module is touched.
    std::vector<uint8_t> capsule;
    auto signature = sim::image::Signature::Valid;
    if (check->parsed() || update->parsed()) {
        romflash::FileResult file = romflash::ReadCapsuleFile(capsulePath);
        if (!file.error.empty()) return usage(file.error + "; nothing was done");
        capsule = std::move(file.bytes);
        signature = sim::image::CheckSignature(capsule.data(), capsule.size());
    }

    // The state is checked, locked for the whole command and read before the board takes it.
    host::BoardState state;
    if (std::string error; !common.stateFile.empty() && !state.Open(common.stateFile, common.lockWait, error))
        return host::StopSignal() ? Stopped(common.stateFile) : usage(error + "; nothing was done");
    for (const std::string& removed : state.RemovedLeftovers())
        std::cerr << "romflash: removed " << removed << ", left by a program that no longer runs\n";
    if (SimSelectBoard(common.board.c_str()) != 0) return usage("cannot build board \"" + common.board + "\"");
    if (std::string error; !common.stateFile.empty() && !state.Load(error))
        return usage(error + "; nothing was done, and the file is left as it is");
    host::ArmFaults(common.faults);
    if (host::StopSignal()) return Stopped(common.stateFile);

    Output out;
    out.json = common.json;
    out.progress = common.json ? stderr : stdout;
    out.faults = &common.faults;
    if (writesFile && outPath == host::kStandardOutput) out.text = &std::cerr;  // stdout holds the file
    int exitCode = kExitOk;
    std::optional<romflash::RecordBackup> backup;
    if (make->parsed()) {
        exitCode = MakeCapsuleFile(outPath, recipe, out);
    } else {
        romflash::UpdateModule module;
        if (!module.Load()) return usage(module.Error());
        if (const uint32_t version = module.checkSwVersion(); version != kInterfaceVersion)
            return usage(module.Path() + " has interface version " + std::to_string(version) + ", romflash knows " +
                         std::to_string(kInterfaceVersion));
        if (check->parsed()) exitCode = Check(module, capsule, callerId, flags, out);
        if (update->parsed()) {
            // The board's records are kept where the board is kept, unless told otherwise.
            const std::string keptAt = backupOption->count() != 0 ? backupPath
                                       : common.stateFile.empty() ? std::string()
                                                                  : state.Path() + ".backup";
            if (!keptAt.empty()) backup.emplace(keptAt, common.stateFile.empty() || !state.Existed());
            exitCode = Update(module, capsule, callerId, flags, out, backup ? &*backup : nullptr);
        }
        if (exitCode == kExitModuleFailed && signature == sim::image::Signature::EarlierBuild)
            std::cerr << "romflash: the capsule is signed as earlier builds of the simulated BIOS signed, which this "
                         "BIOS refuses; make it again with make-capsule\n";
        else if (exitCode == kExitModuleFailed && signature == sim::image::Signature::Invalid)
            std::cerr << "romflash: the capsule's signature does not match its contents\n";
        if (read->parsed()) exitCode = Read(module, outPath, callerId, out);
        if (precheck->parsed()) exitCode = PreCheck(module, type, callerId, out);
        module.Unload();
    }
    std::cout.flush();

    if (host::StopSignal()) return Stopped(common.stateFile, update->parsed());
    if (std::string error; !common.stateFile.empty() && !state.Save(error)) {
        std::cerr << "romflash: cannot save the board state: " << error << "\nromflash: " << state.Path()
                  << " still holds the board as it was before this command"
                  << (update->parsed() ? ": the flash this update wrote is not in it" : "") << "\n";
        return kExitUsage;
    }
    if (std::string error; backup && !backup->Commit(error)) {
        std::cerr << "romflash: " << error << "\n";
        return kExitUsage;
    }
    return exitCode;
}
