// romflash: an updater for the update module on the simulated board. It loads
// the module as an updater does, checks and writes capsules, reads the
// current image, asks the platform pre-checks, and makes capsules to try.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "CLI/CLI.hpp"
#include "flash/module_state.h"
#include "flash/region_table.h"
#include "host/romflash/capsule_file.h"
#include "host/romflash/make_capsule.h"
#include "host/romflash/progress.h"
#include "host/romflash/update_module.h"
#include "nlohmann/json.hpp"
#include "sim/bios_image.h"
#include "sim/control.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitModuleFailed = 1;
constexpr int kExitUsage = 2;

// Any nonzero value asks the module for segment callbacks; the driver hands it back with each.
constexpr uintptr_t kCallbackValue = 0x524F4D46;
constexpr uint32_t kImageSize = floq::kFlashSize;  // FLOQ_get_bios_image fills a buffer of the whole flash
constexpr uint32_t kInterfaceVersion = 4;  // FLOQ_check_bios_sw_version of the modules romflash knows

using Json = nlohmann::ordered_json;

bool ParseU32(const std::string& text, uint32_t& out) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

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

const char* CodeMeaning(uint32_t code) {
    switch (code) {
        case floq::kOk: return "success";
        case floq::kErrProjectCode: return "the current BIOS is not this board's project";
        case floq::kErrModel: return "the current BIOS is for another board model";
        case floq::kErrCustomer: return "the current BIOS is for another customer";
        case floq::kErrFormatByte: return "the boot identity block has an unknown format";
        case floq::kErrRegionSignature: return "partial update refused: a region lacks its signature";
        case floq::kErrIdentityBlock: return "the boot identity block was not found";
        case floq::kErrDriver: return "the flash or a buffer could not be mapped";
        case floq::kErrBufferSize: return "the buffer is smaller than the flash";
        case floq::kErrCallerId: return "the caller id was refused";
        case floq::kErrCapsuleFormat: return "not a capsule of this board";
        case floq::kErrSecureLoad: return "the BIOS did not load the capsule";
        case floq::kErrSecurity: return "the BIOS refused the capsule";
        case floq::kErrFlashVerification: return "the flash did not verify";
        case floq::kErrUnknownPreCheck: return "unknown pre-check";
        default: return "unknown code";
    }
}

std::string BoardList() {
    std::string s;
    for (uint32_t i = 0; i < SimBoardCount(); ++i)
        s += std::string("  ") + SimBoardNameAt(i) + "  " + SimBoardDescriptionAt(i) + "\n";
    return s;
}

std::string FaultList() {
    std::string s;
    for (uint32_t i = 0; i < SimFaultKindCount(); ++i) s += std::string(" ") + SimFaultName(i);
    return s;
}

// "KIND[:SKIP[:COUNT]]": after SKIP chances, the next COUNT (default: every later one) fail.
bool ArmFault(const std::string& faultText) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t colon; (colon = faultText.find(':', from)) != std::string::npos; from = colon + 1)
        parts.push_back(faultText.substr(from, colon - from));
    parts.push_back(faultText.substr(from));
    if (parts.size() > 3) return false;
    uint32_t skip = 0, count = 0xFFFFFFFF;
    if (parts.size() > 1 && !ParseU32(parts[1], skip)) return false;
    if (parts.size() > 2 && !ParseU32(parts[2], count)) return false;
    for (uint32_t k = 0; k < SimFaultKindCount(); ++k)
        if (parts[0] == SimFaultName(k)) {
            SimArmFault(k, skip, count);
            return true;
        }
    return false;
}

struct Output {
    bool json = false;
    std::FILE* progress = stdout;  // stderr with --json, so stdout holds one JSON document
};

Json Outcome(uint32_t code, const romflash::UpdateModule& m) {
    Json j;
    j["code"] = code;
    j["message"] = m.Message();
    j["blockCount"] = m.BlockCount();
    return j;
}

void PrintOutcome(const char* step, uint32_t code, const romflash::UpdateModule& m) {
    std::cout << step << ": " << m.Message() << "\n"
              << std::string(std::strlen(step) + 2, ' ') << "return code " << Hex(code) << " ("
              << CodeMeaning(code) << "), block count " << m.BlockCount() << "\n";
}

constexpr char kInconsistentWarning[] =
    "The flash may be inconsistent: the update could not verify what it wrote.\n"
    "Do not restart the board before an update has completed successfully.";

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
        std::cout << Outcome(r, m).dump(2) << "\n";
    else
        PrintOutcome("check", r, m);
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

int Update(romflash::UpdateModule& m, std::vector<uint8_t>& capsule, uint32_t callerId, uint32_t flags,
           const Output& out) {
    // The module's calling order: caller id, validation run, then the flash run with the same
    // buffer (which the validation run may have rewritten) and flags.
    m.SetCallerId(callerId);
    uint32_t r = m.checkImage(capsule.data(), kCallbackValue, flags);
    if (r != floq::kOk) {
        if (out.json) {
            Json j = Outcome(r, m);
            j["step"] = "check";
            std::cout << j.dump(2) << "\n";
        } else {
            PrintOutcome("check", r, m);
            std::cout << "nothing was written\n";
        }
        return kExitModuleFailed;
    }
    const uint32_t total = m.BlockCount();
    if (!out.json) {
        PrintOutcome("check", r, m);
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
    if (out.json) {
        Json j = Outcome(r, m);
        j["step"] = "update";
        j["blocksTotal"] = total;
        j["writeRequests"] = progress.WriteRequests();
        j["eraseRequests"] = progress.EraseRequests();
        j["boardTimeUs"] = boardUs;
        if (inconsistent) j["warning"] = kInconsistentWarning;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("update", r, m);
        std::cout << "        " << progress.WriteRequests() << " write and " << progress.EraseRequests()
                  << " erase requests, " << progress.Callbacks() << " segment callbacks, "
                  << Seconds(boardUs) << " s on the board's clock\n";
    }
    // Said where a person reads: with the text output, or beside the JSON document.
    if (inconsistent) (out.json ? std::cerr : std::cout) << "romflash: WARNING: " << kInconsistentWarning << "\n";
    return r == floq::kOk ? kExitOk : kExitModuleFailed;
}

int Read(romflash::UpdateModule& m, const std::string& path, uint32_t callerId, const Output& out) {
    std::vector<uint8_t> image(kImageSize, 0);
    uint32_t size = kImageSize;
    m.SetCallerId(callerId);
    const uint32_t r = m.getImage(image.data(), &size);
    if (out.json) {
        Json j = Outcome(r, m);
        j["size"] = size;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("read", r, m);
    }
    if (r != floq::kOk) return kExitModuleFailed;
    std::string error;
    if (size > image.size()) size = static_cast<uint32_t>(image.size());
    if (!romflash::WriteFileAtomically(path, std::span<const uint8_t>(image.data(), size), error)) {
        std::cerr << "romflash: " << error << "\n";
        return kExitUsage;
    }
    if (!out.json) std::cout << "wrote " << path << " (" << size << " bytes; the module fills the upper 16 MiB)\n";
    return kExitOk;
}

int PreCheck(romflash::UpdateModule& m, uint32_t type, uint32_t callerId, const Output& out) {
    uint32_t answer = 0;
    m.SetCallerId(callerId);
    const uint32_t r = m.preCheck(type, &answer);
    if (out.json) {
        Json j = Outcome(r, m);
        j["answer"] = answer;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("precheck", r, m);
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
    if (!romflash::WriteFileAtomically(path, made.capsule, error)) {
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
        std::cout << j.dump(2) << "\n";
        return kExitOk;
    }
    std::cout << "wrote " << path << " (" << made.capsule.size() << " bytes) from the board's current image\n";
    std::cout << "  changed blocks: " << made.changedOffsets.size();
    std::string region;
    int inRegion = 0;
    const char* sep = " (";
    for (size_t i = 0; i <= made.changedOffsets.size(); ++i) {
        const std::string name = i < made.changedOffsets.size() ? romflash::AreaName(made.changedOffsets[i]) : "";
        if (name != region && inRegion > 0) {
            std::cout << sep << region << " " << inRegion;
            sep = ", ";
            inRegion = 0;
        }
        region = name;
        ++inRegion;
    }
    std::cout << (made.changedOffsets.empty() ? "" : ")") << "\n";
    std::cout << "  record store: " << (made.sicf ? "with a new \"SICF\" record" : "without a \"SICF\" record") << "\n";
    if (made.bsaOffset) {
        std::cout << "  BSA_ block at " << Hex(*made.bsaOffset) << ", " << made.bsaLength << " data bytes";
        if (carried)
            std::cout << " (as long as the flash's: the update keeps the flash's data)\n";
        else
            std::cout << " (the flash's has " << (made.currentBsaLength ? std::to_string(*made.currentBsaLength) : "none")
                      << ": the update writes the capsule's)\n";
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"romflash: check, write and read the BIOS of the simulated board through the update module"};
    app.fallthrough();
    // Options are "--name" everywhere, so a path such as /tmp/x.cap is never read as a "/name" option.
    app.allow_windows_style_options(false);
    std::string board = SimBoardName();
    std::string stateFile, callerIdText = "0x0100", flagsText = "0";
    std::vector<std::string> faults;
    bool json = false;
    app.add_option("--board", board, "simulated board profile")->capture_default_str();
    app.add_option("--state", stateFile, "keep the board's flash and variables in this file between runs");
    app.add_option("--caller-id", callerIdText, "FLOQ_caller_id for the calls")->capture_default_str();
    app.add_option("--flags", flagsText, "flags word for the image check and the update")->capture_default_str();
    app.add_option("--fault", faults, "simulated board: KIND[:SKIP[:COUNT]] makes the board fail (kinds:" + FaultList() + ")");
    app.add_flag("--json", json, "print one JSON object on stdout");

    std::string capsulePath, outPath, typeText;
    auto* check = app.add_subcommand("check", "validate a capsule (FLOQ_check_bios_image)");
    check->add_option("CAPSULE", capsulePath, "capsule file")->required();
    auto* update = app.add_subcommand("update", "validate and write a capsule");
    update->add_option("CAPSULE", capsulePath, "capsule file")->required();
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
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }

    uint32_t callerId = 0, flags = 0, type = 0;
    const auto bad = [](const std::string& what, const std::string& text) {
        std::cerr << "romflash: \"" << text << "\" is not a " << what << "\n";
        return kExitUsage;
    };
    if (!ParseU32(callerIdText, callerId)) return bad("32-bit caller id", callerIdText);
    if (!ParseU32(flagsText, flags)) return bad("32-bit flags word", flagsText);
    if (precheck->parsed() && !ParseU32(typeText, type)) return bad("pre-check type", typeText);
    if (make->parsed()) {
        uint32_t bsaLength = 0;
        if (!ParseU32(changedText, recipe.changedBlocks)) return bad("block count", changedText);
        if (!ParseU32(seedText, recipe.seed)) return bad("32-bit seed", seedText);
        if (!bsaText.empty()) {
            if (!ParseU32(bsaText, bsaLength)) return bad("BSA_ length", bsaText);
            recipe.bsaLength = bsaLength;
        }
        recipe.withSicf = !noSicf;
    }

    // The capsule is read and judged before the board or the module is touched.
    std::vector<uint8_t> capsule;
    auto signature = sim::image::Signature::Valid;
    if (check->parsed() || update->parsed()) {
        romflash::FileResult file = romflash::ReadCapsuleFile(capsulePath);
        if (!file.error.empty()) {
            std::cerr << "romflash: " << file.error << "; nothing was done\n";
            return kExitUsage;
        }
        capsule = std::move(file.bytes);
        signature = sim::image::CheckSignature(capsule.data(), capsule.size());
    }

    // Saving happens after the module has written the flash: find out now whether it can be done.
    if (!stateFile.empty()) {
        const std::string probe = stateFile + ".tmp";
        std::FILE* f = std::fopen(probe.c_str(), "ab");
        if (f == nullptr) {
            std::cerr << "romflash: cannot write the board state beside " << stateFile << "; nothing was done\n";
            return kExitUsage;
        }
        std::fclose(f);
        std::remove(probe.c_str());
    }
    if (SimSelectBoard(board.c_str()) != 0) {
        std::cerr << "romflash: unknown board \"" << board << "\"; boards:\n" << BoardList();
        return kExitUsage;
    }
    if (!stateFile.empty()) {
        if (std::FILE* f = std::fopen(stateFile.c_str(), "rb")) {
            std::fclose(f);
            if (SimLoadState(stateFile.c_str()) != 0) {
                std::cerr << "romflash: " << stateFile << " is not a board state file\n";
                return kExitUsage;
            }
        }
    }
    for (const std::string& faultText : faults)
        if (!ArmFault(faultText)) {
            std::cerr << "romflash: \"" << faultText << "\" is not a fault (KIND[:SKIP[:COUNT]], kinds:" << FaultList() << ")\n";
            return kExitUsage;
        }

    Output out;
    out.json = json;
    out.progress = json ? stderr : stdout;
    int exitCode = kExitOk;
    if (make->parsed()) {
        exitCode = MakeCapsuleFile(outPath, recipe, out);
    } else {
        romflash::UpdateModule module;
        if (!module.Load()) {
            std::cerr << "romflash: " << module.Error() << "\n";
            return kExitUsage;
        }
        if (const uint32_t version = module.checkSwVersion(); version != kInterfaceVersion) {
            std::cerr << "romflash: " << module.Path() << " has interface version " << version << ", romflash knows "
                      << kInterfaceVersion << "\n";
            return kExitUsage;
        }
        if (check->parsed()) exitCode = Check(module, capsule, callerId, flags, out);
        if (update->parsed()) exitCode = Update(module, capsule, callerId, flags, out);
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

    if (!stateFile.empty() && SimSaveState(stateFile.c_str()) != 0) {
        std::cerr << "romflash: cannot save the board state to " << stateFile << "\n";
        return kExitUsage;
    }
    return exitCode;
}
