// romflash update: the board's records kept, the capsule validated, then
// written with the progress shown as the module's segments come.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "flash/module_state.h"
#include "host/romflash/command_output.h"
#include "host/romflash/messages.h"
#include "host/romflash/progress.h"
#include "host/romflash/update_preview.h"
#include "sim/control.h"

namespace romflash {

namespace {

struct Live {
    UpdateProgress* progress;
    const UpdateModule* module;
};

void OnSegment(void* context, uint32_t callbackValue, const uint8_t bytes[17]) {
    auto* live = static_cast<Live*>(context);
    if (callbackValue != static_cast<uint32_t>(kCallbackValue)) return;
    KesmoSegmentRecord record;
    std::memcpy(&record, bytes, sizeof record);
    live->progress->Segment(record, live->module->BlockCount());
}

// The validation run refused the capsule: nothing was written.
int Refused(uint32_t r, const UpdateModule& m, const Output& out) {
    const auto cause = IdentityCauseAfter(r);
    if (out.json) {
        Json j = Outcome(r, m, out);
        AddCause(j, cause);
        j["step"] = "check";
        j["written"] = false;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("check", r, m, out);
        std::cout << "nothing was written\n";
    }
    AdviseIdentityBlock(out, cause);
    return kExitModuleFailed;
}

// The erase and write requests the board's flash service served in this run, as the board counts them.
Json BoardFlashRequests() {
    SimFlashServiceStats stats{};
    SimFlashServiceStatistics(&stats);
    return {{"erases", stats.erases}, {"writes", stats.writes}};
}

// The capsule validated, and the flash already as the flash run would leave it: nothing is written.
int AlreadyHeld(const UpdateModule& m, const Output& out) {
    if (out.json) {
        Json j = Outcome(floq::kOk, m, out);
        j["step"] = "update";
        j["written"] = false;
        j["alreadyHeld"] = true;
        j["boardFlashRequests"] = BoardFlashRequests();
        std::cout << j.dump(2) << "\n";
    } else {
        std::cout << "update: " << kAlreadyHeld << "; nothing was written (update --force writes it all the same)\n";
    }
    return kExitOk;
}

struct FlashRun {
    uint32_t code = 0;
    uint32_t total = 0;  // the blocks the validation run counted
    uint64_t boardUs = 0;
    uint32_t writeRequests = 0, eraseRequests = 0, callbacks = 0;
};

// The flash run, its segments shown as progress on `out.progress`.
FlashRun Flash(UpdateModule& m, std::vector<uint8_t>& capsule, uint32_t flags, const Output& out) {
    FlashRun run;
    run.total = m.BlockCount();
    std::FILE* stream = out.progress;
    UpdateProgress progress(run.total, isatty(fileno(stream)) != 0, [stream](const std::string& text) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    });
    Live live{&progress, &m};
    SimSetSegmentListener(OnSegment, &live);
    const uint64_t startUs = SimVirtualTimeUs();
    run.code = m.updateFirmware(capsule.data(), kCallbackValue, flags);
    run.boardUs = SimVirtualTimeUs() - startUs;
    SimSetSegmentListener(nullptr, nullptr);
    progress.Finish(m.BlockCount());
    run.writeRequests = progress.WriteRequests();
    run.eraseRequests = progress.EraseRequests();
    run.callbacks = progress.Callbacks();
    return run;
}

void TellFlashRun(const FlashRun& run, const UpdateModule& m, const Output& out) {
    const uint32_t r = run.code;
    const auto cause = IdentityCauseAfter(r);
    const bool inconsistent = r == floq::kErrFlashVerification;
    // Callers whose flash run only verifies get success without a single write: say so.
    const bool written = run.writeRequests != 0;
    if (out.json) {
        Json j = Outcome(r, m, out);
        j["step"] = "update";
        j["blocksTotal"] = run.total;
        j["writeRequests"] = run.writeRequests;
        j["eraseRequests"] = run.eraseRequests;
        j["written"] = written;
        j["boardTimeUs"] = run.boardUs;
        j["boardFlashRequests"] = BoardFlashRequests();
        AddCause(j, cause);
        if (inconsistent) j["warning"] = kInconsistentWarning;
        std::cout << j.dump(2) << "\n";
    } else {
        PrintOutcome("update", r, m, out);
        std::cout << "        " << run.writeRequests << " write and " << run.eraseRequests << " erase requests, "
                  << run.callbacks << " segment callbacks, " << Seconds(run.boardUs) << " s on the board's clock\n";
        if (!written)
            std::cout << "nothing was written" << (r == floq::kOk ? ": the module verified the capsule and, for this "
                                                                    "caller id and these flags, writes nothing"
                                                                  : "")
                      << "\n";
    }
    if (inconsistent) Advise(out, (std::string("WARNING: ") + kInconsistentWarning).c_str());
    AdviseIdentityBlock(out, cause);
}

}  // namespace

int UpdateCommand(CommandContext& context) {
    UpdateModule& m = context.module;
    const Output& out = context.out;
    RecordBackup* backup = context.backup ? &*context.backup : nullptr;
    std::vector<uint8_t>& capsule = context.capsule;
    uint32_t flags = context.flags;
    // The board's records are kept (or put back) before anything can be flashed.
    if (std::string error; backup && !backup->BeforeUpdate(capsule, flags, error)) {
        AdviseNotes(out, backup);
        std::cerr << "romflash: " << error << "; nothing was written\n";
        return kExitUsage;
    }
    AdviseNotes(out, backup);
    // The module's calling order: caller id, validation run, then the flash run with the same
    // buffer (which the validation run may have rewritten) and flags.
    m.SetCallerId(context.callerId);
    if (const uint32_t r = m.checkImage(capsule.data(), kCallbackValue, flags); r != floq::kOk)
        return Refused(r, m, out);
    if (!out.json) {
        PrintOutcome("check", floq::kOk, m, Output{out.json, out.progress, nullptr});
        std::cout.flush();
    }
    // A careful updater writes nothing where the flash already holds what the update would leave.
    if (!context.options.force)
        if (const auto preview = PreviewUpdate(capsule, flags); preview && preview->changes.blocksDiffering == 0) {
            if (backup) backup->AfterUpdate(floq::kOk);
            AdviseNotes(out, backup);
            return AlreadyHeld(m, out);
        }
    const FlashRun run = Flash(m, capsule, flags, out);
    TellFlashRun(run, m, out);
    if (backup) backup->AfterUpdate(run.code);
    AdviseNotes(out, backup);
    return run.code == floq::kOk ? kExitOk : kExitModuleFailed;
}

}  // namespace romflash
