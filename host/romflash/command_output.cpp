/*
 * Turns the module's answers into JSON or text and sends advice to stderr, apart from the results.
 * After a failure over the identity block, IdentityCauseAfter probes the flash once; its answer
 * then feeds both AddCause for the JSON and AdviseIdentityBlock for the reader, so the two agree.
 */
#include "host/romflash/command_output.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "flash/module_state.h"
#include "host/common/files.h"
#include "host/romflash/messages.h"

namespace romflash {

// Pads to eight digits, so 16 becomes "0x00000010".
std::string HexWord(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%08X", v);
    return t;
}

// Takes microseconds: 1250000 gives "1.250".
std::string Seconds(uint64_t us) {
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", static_cast<double>(us) / 1e6);
    return t;
}

std::string OutputName(const std::string& path) {
    return path == host::kStandardOutput ? std::string("standard output") : path;
}

Json Outcome(uint32_t code, const UpdateModule& m, const Output& out) {
    Json j;
    j["code"] = code;
    // Passed on as it is, even when empty; only PrintOutcome falls back to the code's meaning.
    j["message"] = m.Message();
    j["blockCount"] = m.BlockCount();
    if (out.faults && !out.faults->empty()) {
        Json injected = Json::object();
        for (const auto& [name, n] : host::FaultsInjected(*out.faults)) injected[name] = n;
        j["faultsInjected"] = injected;
    }
    return j;
}

void PrintOutcome(const char* step, uint32_t code, const UpdateModule& m, const Output& out) {
    // The further lines are indented by the step's length plus 2 for the colon and blank, so under
    // "check: " they start after 7 blanks.
    const std::string message = m.Message();
    *out.text << step << ": " << (message.empty() ? std::string(CodeMeaning(code)) : message)
              << "\n"
              << std::string(std::strlen(step) + 2, ' ') << "return code " << HexWord(code) << " ("
              << CodeMeaning(code) << "), block count " << m.BlockCount() << "\n";
    // A null pointer and an empty plan list both mean that no faults were asked for, and nothing
    // is printed.
    if (out.faults && !out.faults->empty())
        *out.text << std::string(std::strlen(step) + 2, ' ') << host::FaultsInjectedText(*out.faults) << "\n";
}

void Advise(const Output&, const char* text) {
    std::cout.flush();  // after the results it follows
    std::cerr << "romflash: " << text << "\n";
}

std::optional<IdentityCause> IdentityCauseAfter(uint32_t code) {
    // Probing maps the flash through the driver, so it is done only for the one code it can
    // explain.
    if (code != floq::kErrIdentityBlock) return std::nullopt;
    return ProbeIdentityBlock();
}

void AddCause(Json& j, const std::optional<IdentityCause>& cause) {
    if (cause) j["cause"] = IdentityCauseName(*cause);
}

void AdviseIdentityBlock(const Output& out, const std::optional<IdentityCause>& cause, bool reading) {
    if (cause) Advise(out, IdentityBlockAdvice(*cause, reading));
}

void AdviseNotes(const Output& out, RecordBackup* backup) {
    // A null backup means that no copy is kept, and there is nothing to tell.
    if (backup)
        for (const std::string& note : backup->TakeNotes()) Advise(out, note.c_str());
}

}  // namespace romflash
